#!/usr/bin/env bash
# The node screens on the demo board as a sysop meets them in tmux: ALT+F on an item and
# its route followed with ALT+H twice and back with ESC twice, ALT+L on an item with a
# destination list and ENTER on a row, ALT+N with END at the end of a long node list and
# "@" to a node; then torva-pkt's route towards a node, as text and as JSON.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs
tmux_setup nodes
export LANG=C.UTF-8 LC_ALL=C.UTF-8

"$pkt" demo-board "$work/board" >/dev/null
printf '[TORVA]\r\n' >"$work/board/TORVA.INI"

# --- ALT+F and the route hop by hop: IceNET UNWANTED.NET, one post from @123 -------------
open_packet origin IceNET UNWANTED.NET
send origin "Glacier Point" M-f
wait_row origin 7 "Item #1 of 1"
wait_row origin 12 "British Columbia, Canada"
wait_row origin 21 "Press ALT+H for next hop data, or ESC to exit"
send origin "Frostbite Archives" M-h
wait_row origin 8 "@17"
send origin "IceNET Coordinator" M-h
tm send-keys -t origin Escape
wait_row origin 10 "Frostbite Archives"
tm send-keys -t origin Escape
wait_row origin 10 "Glacier Point"
send origin "Use cursor keys to step through packet" Escape
send origin "Are you sure you want to exit TORVA? [y/n]" M-x
send origin "EXIT=0" y

# --- ALT+L and ALT+N: WWIVnet S12.NET, posts to five subscribers --------------------------
open_packet lists WWIVnet S12.NET
send lists "5 Nodes" M-l
wait_row lists 11 "Compiler Corner"
wait_row lists 15 "Mountain Peak BBS"
send lists "#1 [2 of 5]" Down Enter
wait_row lists 10 "Night Owl's Roost"
wait_row lists 21 "Use LEFT/RIGHT arrows to view previous/next node"
send lists "#1 [3 of 5]" Right
wait_row lists 10 "Retro Computing Guild"
tm send-keys -t lists Escape
wait_row lists 7 "5 Nodes"
send lists "Use cursor keys to step through packet" Escape
send lists "240 Nodes" M-n
wait_row lists 3 "- WWIVnet"
tm send-keys -t lists End
wait_row lists 22 "Mountain Peak BBS"
send lists "Go to node @" @
tm send-keys -t lists 9 0 9 0 Enter
wait_gone lists "Go to node @"
capture lists | grep -F "The Last Stop" | grep -qF "@9090" || fail lists "no row for @9090"
send lists "The Last Stop" Enter
wait_row lists 8 "@9090"
wait_row lists 21 "Use LEFT/RIGHT arrows to view previous/next node"
tm send-keys -t lists Escape
wait_row lists 3 "240 Nodes"
send lists "Use cursor keys to step through packet" Escape
send lists "Are you sure you want to exit TORVA? [y/n]" M-x
send lists "EXIT=0" y

# --- torva-pkt nodes --route ---------------------------------------------------------------
out=$("$pkt" nodes --board "$work/board" --network 2 --route 123 2>/dev/null)
expected="Route towards @123 in IceNET, each node followed by its next hop:
    1  @123    Glacier Point                                3 hops
    2  @17     Frostbite Archives                           2 hops
    3  @1      IceNET Coordinator                            1 hop
@1 is reached directly."
[ "$out" = "$expected" ] || { echo "FAIL: route text:"; echo "$out"; exit 1; }
json=$("$pkt" nodes --board "$work/board" --network 2 --route 123 --json 2>/dev/null)
echo "$json" | grep -qF '"end": "direct"' || { echo "FAIL: route JSON: $json"; exit 1; }
code=0
"$pkt" nodes --board "$work/board" --network 2 --route 7 >/dev/null 2>"$work/err" || code=$?
[ "$code" = 1 ] && grep -qF "node @7 is not in the node list" "$work/err" ||
  { echo "FAIL: a missing node gave $code: $(cat "$work/err")"; exit 1; }
echo "PASS"
