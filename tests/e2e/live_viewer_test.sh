#!/usr/bin/env bash
# The viewer beside a board's own programs, in tmux on the demo board: a read-only run
# shows READ-ONLY and refuses an edit; items appended to the packet it shows arrive on
# screen while it holds no lock; nothing is written to the packet, and no index lands
# beside it.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs
tmux_setup live
export LANG=C.UTF-8 LC_ALL=C.UTF-8

"$pkt" demo-board "$work/a" >/dev/null
p1=$(find "$work/a" -ipath "*/wwivnet/p1.net")
cp "$p1" "$work/p1.orig"

start_torva v "$work/a" TORVA_READONLY=1
wait_for v "W W I V   N E T W O R K"
tm send-keys -t v x
wait_for v "Use cursor pad keys to select packet"
tm send-keys -t v Down Down Down Down Down
send v "1 of 20" Enter
wait_for v "Use cursor keys to step through packet"
row v 1 | grep -qF "╡ READ-ONLY ╞" || fail v "no READ-ONLY field"
[ -z "$(find "$work/a" -iname p1.trv)" ] || fail v "an index beside the packet"

send v "Read-only: nothing is changed" M-d
send v "Use cursor keys to step through packet" x

# Another program appends the packet's own twenty items again, as WWIV appends: under
# an exclusive flock, at the end.  The viewer holds no lock, so this never waits.
flock -x -w 5 "$p1" sh -c 'cat "$1" >>"$2"' sh "$work/p1.orig" "$p1" ||
  fail v "the writer waited for the viewer's lock"
wait_for v "20 new items arrived"
wait_for v "1 of 40"
send v "40 of 40" End

send v "Are you sure you want to exit TORVA? [y/n]" M-x
tm send-keys -t v y
wait_for v "EXIT=0"
cat "$work/p1.orig" "$work/p1.orig" | cmp -s - "$p1" || fail v "the packet was written"
echo "live viewer: ok"
