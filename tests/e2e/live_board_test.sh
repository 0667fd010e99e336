#!/usr/bin/env bash
# The viewer beside a running board, in tmux on a copy of the demo board: while a packet
# is shown, a board program appends to it (a blocking flock, as WWIV's programs take)
# without waiting and torva-pkt reads it without waiting; a program that opened the
# packet before an ALT+C rewrite, and appends after it, finds its item in the rewritten
# packet, as does the item appended while the packet was shown.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs
tmux_setup live
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# le BYTES VALUE: the value's little-endian bytes as printf escapes.
le() {
  local i s=""
  for ((i = 0; i < $1; i++)); do s+=$(printf '\\x%02x' $((($2 >> (8 * i)) & 255))); done
  printf '%s' "$s"
}
# item TEXT: one mail from 1 to 1, as a board program appends it.
item() {
  printf '%b%s' "$(le 2 1)$(le 2 1)$(le 2 1)$(le 2 1)$(le 2 2)$(le 2 0)$(le 2 0)$(le 4 "$(date +%s)")$(le 4 ${#1})$(le 2 0)" "$1"
}

"$pkt" demo-board "$work/board" >/dev/null
packet=$work/board/WWIVNET/P1.NET
item APPENDED-WHILE-SHOWN >"$work/one"
item APPENDED-AFTER-REWRITE >"$work/two"
open_packet v WWIVnet P1.NET

# Shown: the board's writer gets its lock at once, torva-pkt reads at once.
timeout 3 flock -x "$packet" sh -c 'cat "$1" >>"$2"' sh "$work/one" "$packet" ||
  fail v "a board program waited for the shown packet"
timeout 3 "$pkt" dump "$packet" >/dev/null 2>"$work/err" || fail v "torva-pkt dump waited or failed"
grep -qF "Tries" "$work/err" && fail v "torva-pkt dump waited for a lock"

# A board program opens the packet now and appends once the rewrite is done.
perl -e 'use Fcntl qw(:flock SEEK_END); open(my $f, "+<", $ARGV[0]) or die; print "open\n";
  STDOUT->flush; sleep 2; flock($f, LOCK_EX) or die; seek($f, 0, SEEK_END);
  open(my $i, "<", $ARGV[1]) or die; local $/; print {$f} <$i>; close $f' \
  "$packet" "$work/two" >"$work/opened" &
writer=$!
for _ in $(seq 50); do [ -s "$work/opened" ] && break; sleep 0.1; done
send v "[Was " M-d
send v "Rewrite the current packet?" M-c
send v "Are you sure you want to rewrite this packet?" y
tm send-keys -t v y
wait_for v "Use cursor keys to step through packet"
wait "$writer" || fail v "the board program's append failed"
grep -qF APPENDED-WHILE-SHOWN "$packet" || fail v "the item appended while shown was lost"
tail -c "$(stat -c %s "$work/two")" "$packet" | cmp -s - "$work/two" ||
  fail v "the item of the program that opened the packet before the rewrite is not at its end"
"$pkt" check "$packet" >/dev/null 2>&1 || fail v "the rewritten packet does not check clean"
ls "$work/board/WWIVNET" | grep -q '^____' && fail v "left behind: $(ls "$work/board/WWIVNET")"

send v "Are you sure you want to exit TORVA? [y/n]" M-x
tm send-keys -t v y
wait_for v "EXIT=0"
echo "live board e2e: all passed"
