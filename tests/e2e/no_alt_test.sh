#!/usr/bin/env bash
# Without ALT, as on a terminal that sends none (TERM=vt100): the main menu (":") opens
# the origin node, h alone follows the route hop by hop and ESC goes back; then every
# key of the key help screen opens the help page whose first line names that key, as
# TORVA.HLP has it, ALT keys sent as ESC and the letter.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs
tmux_setup noalt
export LANG=C.UTF-8 LC_ALL=C.UTF-8
help=${TORVA_SOURCE_DIR:?}/data/TORVA.HLP

"$pkt" demo-board "$work/board" >/dev/null
printf '[TORVA]\r\n' >"$work/board/TORVA.INI"
cp "$help" "$work/board/TORVA.HLP"

# IceNET UNWANTED.NET: one post from @123, whose route runs @17 and then the coordinator.
n=$(place IceNET UNWANTED.NET)
start_torva v "$work/board" TERM=vt100
wait_for v "W W I V   N E T W O R K"
send v "Use cursor pad keys to select packet" x
for ((i = 1; i < n; i++)); do tm send-keys -t v Down; done
send v "Use cursor keys to step through packet" Enter
send v "T O R V A   C O M M A N D S" :
send v "Glacier Point" f  # the menu's letter for View Origin Node
wait_row v 21 "Press ALT+H for next hop data, or ESC to exit"
send v "Frostbite Archives" h
wait_row v 8 "@17"
send v "IceNET Coordinator" h
tm send-keys -t v Escape
wait_row v 10 "Frostbite Archives"
tm send-keys -t v Escape
wait_row v 10 "Glacier Point"
send v "Use cursor keys to step through packet" Escape

# The key help screen: each key, its page, and back.
tr -d '\r' <"$help" >"$work/help.txt"
title_of() {  # the title of topic $1 in the help file
  sed -n "0,/^\x10$1\x11/s/^\x10$1\x11 *//p" "$work/help.txt"
}
first_line_of() {
  sed -n "/^\x10$1\x11/{n;p;q}" "$work/help.txt"
}
send v "F2 / : = Command Menu" F1
while read -r key topic names; do
  line=$(first_line_of "$topic")
  [[ $line == "$names"* ]] || fail v "the page of $topic begins \"$line\", not with $names"
  tm send-keys -t v "$key"
  wait_row v 2 "$(title_of "$topic")"
  wait_row v 5 "$line"
  for ((i = 0; i < 6; i++)); do  # any key turns a page; after the last, the key help
    capture v | grep -qF "F2 / : = Command Menu" && break
    tm send-keys -t v x
    sleep 0.2
  done
  wait_for v "F2 / : = Command Menu"
done <<'KEYS'
Enter ENTER ENTER
F1 F1 F1
: F2 F2
F10 F10 F10
C-Left ^ARROW CTRL+Left
Home CPAD The cursor keys
C-d ^D CTRL+D
C-e ^E CTRL+E
C-o ^O CTRL+O
C-r ^R CTRL+R
C-v ^V CTRL+V
M-w @W ALT+W
M-e @E ALT+E
M-r @R ALT+R
M-t @T ALT+T
M-u @U ALT+U
M-i @I ALT+I
M-o @O ALT+O
M-p @P ALT+P
M-s @S ALT+S
M-d @D ALT+D
M-f @F ALT+F
M-g @G ALT+G
M-k @K ALT+K
M-l @L ALT+L
M-x @X ALT+X
M-c @C ALT+C
M-v @V ALT+V
M-n @N ALT+N
KEYS
send v "Use cursor keys to step through packet" Escape
send v "Are you sure you want to exit TORVA? [y/n]" q
send v "EXIT=0" y
echo "PASS no_alt_test"
