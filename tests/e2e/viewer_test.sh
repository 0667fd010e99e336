#!/usr/bin/env bash
# The text viewer as a sysop meets it, in tmux on a copy of the demo board: ENTER on a
# mail, a post, an ANSI-art post that clears first and a post with music; paging a long
# post; stepping inside the viewer; leaving it back to the main screen with and without STICKY_LIST;
# paging back, HOME, END and / in it; a packet whose text tries to drive the terminal.
# Then torva-pkt show --render.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs
tmux_setup viewer
export LANG=C.UTF-8 LC_ALL=C.UTF-8

start() {
  start_torva "$1" "$2"
  wait_for "$1" "W W I V   N E T W O R K"
  tm send-keys -t "$1" x
}
# WWIVnet's P1.NET, the sixth packet of the picker.
open_p1() {
  wait_for "$1" "Use cursor pad keys to select packet"
  tm send-keys -t "$1" Down Down Down Down Down
  send "$1" "1 of 20" Enter
  wait_for "$1" "Use cursor keys to step through packet"
}
quit() {
  send "$1" "Are you sure you want to exit TORVA? [y/n]" M-x
  tm send-keys -t "$1" y
  wait_for "$1" "EXIT=0"
}

# Header byte fields, little-endian.
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16)); }

"$pkt" demo-board "$work/a" >/dev/null
printf '[TORVA]\r\nSTICKY_LIST = OFF\r\n' >"$work/a/TORVA.INI"
start v "$work/a"
open_p1 v

# A mail: its header box, its text, the status bar; ESC leaves.
send v "║ Title  │ Your door games" Enter
wait_for v "║ To     │ #1 @2050 WWIVnet"
wait_for v "Dragon and another one in Trade Wars."
row v 25 | grep -qF "║ [■] Pause │ [■] Sound ║ Line" || fail v "no status bar"
send v "Use cursor keys to step through packet" Escape

# A post, then stepping on inside the viewer to the ANSI art: it begins by clearing the
# screen, and shows its picture at once, before any key.
send v "2 of 20" Up
send v "║ Post   │ WWIVnet SubType GENCHAT" Enter
wait_for v "Anybody else still running a 2400 baud line?"
tm send-keys -t v Right
wait_for v "▄█▄"
wait_for v "The Harbor Light BBS █▓▒░"
capture v | grep -qF "Item #" && fail v "the clear did not clear the box"
# On to the post with music: the tune draws nothing.
send v "║ Item # │ 4 of 20" Right
send v "║ Item # │ 5 of 20" Right
send v "F I E L D   D A Y" Right
wait_for v "Results are in!"
capture v | grep -qF "T160" && fail v "the tune was drawn"
# The long post pages: the first page, a key, the next page.
send v "Here's the inner loop:" Right
capture v | grep -qF "DECLARE SUB ShellSort" && fail v "no pause after the first page"
capture v | grep -qxF "        SHELL sort works, but equal node numbers swap places." ||
  fail v "a TAB did not indent to column 9"
send v "DECLARE SUB ShellSort" x
capture v | grep -qF "Thanks for any pointers" && fail v "no pause after the second page"
send v "SUB ShowNodes" x
send v "Thanks for any pointers" x
# Back to the first page, a word found, the last page again.
send v "Here's the inner loop:" Home
send v "Find:" /
tm send-keys -t v ShowNodes Enter
wait_row v 1 "    DECLARE SUB ShowNodes"
send v "Thanks for any pointers" End
# ESC: back on the item the viewer was opened on (STICKY_LIST off).
send v "Use cursor keys to step through packet" Escape
row v 9 | grep -qF "2 of 20" || fail v "not back on item 2: $(row v 9)"
quit v

# STICKY_LIST on: the main screen stays on the item the viewer ended on.
printf '[TORVA]\r\nSTICKY_LIST = ON\r\n' >"$work/a/TORVA.INI"
start s "$work/a"
open_p1 s
send s "║ Item # │ 1 of 20" Enter
send s "║ Item # │ 2 of 20" Right
send s "Use cursor keys to step through packet" Escape
row s 9 | grep -qF "2 of 20" || fail s "STICKY_LIST did not keep item 2: $(row s 9)"
quit s

# A packet whose text tries a title change, a clipboard write and cursor moves.
text=$'Before\e]2;PWNED\a after\e[0m visible\r\n\e]52;c;cHduZWQ=\a\e[0m clip\r\n\e[2;5Hmoved\r\nend\r\n@4051\t12=10\r\n'
{
  le16 2050; le16 1; le16 1; le16 1; le16 20; le16 0; le16 0; le32 0; le32 ${#text}; le16 0
  printf '%s' "$text"
} >"$work/P9.NET"
"$pkt" demo-board "$work/b" >/dev/null
cp "$work/a/TORVA.INI" "$work/b/"
find "$work/b" -iname '*.NET' ! -iname 'BBSDATA.NET' -delete
cp "$work/P9.NET" "$work/b/WWIVNET/P9.NET"
start h "$work/b"
send h "P9.NET" Enter
wait_for h "Use cursor keys to step through packet"
title=$(tm display -p -t h '#{pane_title}')
send h "Line" Enter
wait_for h "moved"
wait_for h "@4051   12=10"
[ "$(tm display -p -t h '#{pane_title}')" = "$title" ] || fail h "the item changed the title"
capture h | grep -qF "PWNED" && fail h "the title text was drawn"
send h "Use cursor keys to step through packet" Escape
quit h

# torva-pkt show --render: the box and the text in colour, nothing but SGR sequences.
out=$work/render.txt
"$pkt" show "$work/a/WWIVNET/P1.NET" 1 --render >"$out"
sed 's/\x1b\[[0-9;]*m//g' "$out" | grep -qF "║ Title  │ Your door games" ||
  { echo "FAIL: render lacks the box"; exit 1; }
grep -qF $'\e[' "$out" || { echo "FAIL: render has no colour"; exit 1; }
"$pkt" show "$work/P9.NET" 1 --render >"$out"
if LC_ALL=C grep -qP '\x1b(?!\[[0-9;]*m)' "$out"; then
  echo "FAIL: render passed on a sequence that is not a colour:"; cat -v "$out"; exit 1
fi
grep -qF "moved" "$out" || { echo "FAIL: render lost the text"; cat -v "$out"; exit 1; }
sed 's/\x1b\[[0-9;]*m//g' "$out" | grep -qF "@4051   12=10" ||
  { echo "FAIL: render did not stop the TAB at column 9"; cat -v "$out"; exit 1; }
"$pkt" show "$work/a/WWIVNET/P1.NET" 1 --render --raw >/dev/null 2>&1 && {
  echo "FAIL: --render with --raw was accepted"; exit 1; }
echo "viewer e2e: all passed"
