#!/usr/bin/env bash
# The program on today's terminals, in tmux on a copy of the demo board: every screen at
# 80 x 24 (the bottom row left off), the packet list's marks and remembered bar, the
# command menu, q, CTRL+Z with the shell's fg, and a window that grows and shrinks
# under the line counts.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs
tmux_setup screens
export LANG=C.UTF-8 LC_ALL=C.UTF-8

"$pkt" demo-board "$work/board" >/dev/null
cp "$(dirname "${BASH_SOURCE[0]}")/../../data/TORVA.HLP" "$work/board/"
notice="TORVA needs a terminal"

# start SESSION COLUMNS ROWS: torva in a shell of its own (for CTRL+Z and fg).
start() {
  tm new-session -d -s "$1" -x "$2" -y "$3" -c "$work/board" "bash --norc --noprofile"
  tm send-keys -t "$1" "PS1='shell\$ '; export TORVA_SOUND=none" Enter
  tm send-keys -t "$1" "$torva" Enter
  wait_for "$1" "W W I V   N E T W O R K"
}
# resize SESSION COLUMNS ROWS: the window, once its pane has the size (tmux applies it late).
resize() {
  tm resize-window -t "$1" -x "$2" -y "$3"
  for ((i = 0; i < 100; i++)); do
    [ "$(tm display -p -t "$1" '#{pane_width}x#{pane_height}')" = "$2x$3" ] && break
    sleep 0.05
  done
  sleep 0.2
}
# y to the exit question: the program's exit status at the shell.
quit() {
  tm send-keys -t "$1" y
  wait_for "$1" "╚═╩═╩═╝"  # the final screen, on the normal screen
  tm send-keys -t "$1" 'echo EXIT=$?' Enter
  wait_for "$1" "EXIT=0"
}
# WWIVnet's P1.NET is the sixth packet of the picker.
open_p1() {
  send "$1" "Use cursor pad keys to select packet" x
  tm send-keys -t "$1" Down Down Down Down Down Enter
  wait_for "$1" "Use cursor keys to step through packet"
}
# shows SESSION KEY TEXT: the key brings the text and no size notice; ESC goes back.
shows() {
  send "$1" "$3" "$2"
  capture "$1" | grep -qF "$notice" && fail "$1" "size notice after $2"
  send "$1" "Use cursor keys to step through packet" Escape
}

# --- 80 x 24 -------------------------------------------------------------------------
start s 80 24
capture s | grep -qF "$notice" && fail s "size notice on the title screen"
send s "Use cursor pad keys to select packet" x
# The list has more rows than its nine: a mark on the bottom frame, none on the top.
row s 18 | grep -qF "▼" || fail s "no mark for rows below: $(row s 18)"
row s 8 | grep -qF "▲" && fail s "a mark for rows above at the top"
tm send-keys -t s End
wait_for s "▲"
tm send-keys -t s Home Down Down Down Down Down Enter
wait_for s "Use cursor keys to step through packet"
row s 7 | grep -qF "P1.NET" || fail s "not WWIVnet's P1.NET: $(row s 7)"
# The status line (row 25) is left off; a toggle shows its state on message line 2.
send s "[ ] Pause │ [■] Sound" M-p
row s 22 | grep -qF "[ ] Pause" || fail s "ALT+P did not show the state: $(row s 22)"
send s "[■] Pause │ [■] Sound" M-p

shows s F1 "F2 / : = Command Menu"
send s "TORVA Command Keys" F1
send s "TORVA 2.00 Help" M-k
tm send-keys -t s Escape
send s "Use cursor keys to step through packet" Escape
shows s F10 "S E A R C H   F O R M"
shows s M-i "Use cursor pad keys to select item"
shows s M-l "Destination Nodes - Item 1 of 20"
shows s M-n "The Iron Dungeon"
shows s M-f "Network: WWIVnet"
shows s F2 "T O R V A   C O M M A N D S"
send s "any high-res text modes!" C-v
send s "Use cursor keys to step through packet" x

# ENTER on a post: its text without the notice.
send s "2 of 20" Up
send s "Anybody else still running a 2400 baud line?" Enter
capture s | grep -qF "$notice" && fail s "size notice in the viewer"
send s "Use cursor keys to step through packet" Escape
shows s M-u "Sub Info              Item #2 of 20"

# Leaving the packet: the bar stands on it, so ENTER opens it again.
send s "Use cursor pad keys to select packet" Escape
send s "Use cursor keys to step through packet" Enter
row s 7 | grep -qF "P1.NET" || fail s "the bar did not stay on P1.NET: $(row s 7)"

# The command menu runs a command by its letter as its key does.
send s "T O R V A   C O M M A N D S" F2
send s "Select Item [List]" Down Down
send s "Use cursor pad keys to select item" Enter
send s "Use cursor keys to step through packet" Escape
send s "T O R V A   C O M M A N D S" :
send s "[ ] Pause │ [■] Sound" p
send s "[■] Pause │ [■] Sound" M-p

# CTRL+Z: the shell's prompt on the normal screen; fg: the screen as it was.
tm send-keys -t s C-z
wait_for s "shell\$"
[ "$(tm display -p -t s '#{alternate_on}')" = 0 ] || fail s "still on the alternate screen"
tm send-keys -t s "fg" Enter
wait_for s "Use cursor keys to step through packet"
row s 7 | grep -qF "P1.NET" || fail s "fg did not redraw: $(row s 7)"

# Below 24 rows: the notice, which says how to leave; back at 24 rows: the screen.
resize s 80 20
wait_for s "press CTRL+C to leave"
resize s 80 24
wait_for s "Use cursor keys to step through packet"

# q asks the exit question of ALT+X.
send s "Are you sure you want to exit TORVA? [y/n]" q
quit s

# --- 80 x 25, then 132 x 50 ------------------------------------------------------------
start g 80 25
open_p1 g
resize g 132 50
for lines in 30 43 50; do
  tm send-keys -t g C-v
  wait_row g 25 "MaxRez = $lines"
done
send g "[■] MaxRez = 50" M-v
# The viewer at 50 lines, then the window shrinks to 25 rows: 25 lines take over.
tm send-keys -t g Up
send g "2 of 20" Enter
wait_row g 50 "║ Line"
resize g 80 25
wait_row g 25 "║ Line"
capture g | grep -qF "$notice" && fail g "size notice stuck after shrinking"
wait_for g "Anybody else still running a 2400 baud line?"
send g "Use cursor keys to step through packet" Escape
row g 25 | grep -qF "MaxRez = 25" || fail g "the line count did not follow: $(row g 25)"
# At 25 rows no line count above 25 is offered.
send g "any high-res text modes!" C-v
tm send-keys -t g x
send g "Are you sure you want to exit TORVA? [y/n]" q
quit g
echo "screens e2e: all passed"
