#!/usr/bin/env bash
# The special-item and sub screens as a sysop meets them, in tmux on the demo board:
# ENTER on a PACKSCAN, a LINKER and a FLINK item shows its information screen and ESC
# returns to the item; ALT+U on a post shows its sub, for the own system as [Here] and
# for another host by its node number.
set -euo pipefail
bin=${TORVA_BIN_DIR:?}
torva=$bin/torva
pkt=$bin/torva-pkt
[ -x "$torva" ] && [ -x "$pkt" ] || { echo "torva or torva-pkt not built in $bin"; exit 1; }
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tmux_setup special
export LANG=C.UTF-8 LC_ALL=C.UTF-8

send() {
  local session=$1 text=$2
  shift 2
  tm send-keys -t "$session" "$@"
  wait_for "$session" "$text"
}

"$pkt" demo-board "$work/b" >/dev/null
printf '[TORVA]\r\n' >"$work/b/TORVA.INI"
tm new-session -d -s s -x 80 -y 25 -c "$work/b" "TORVA_SOUND=none $torva ; echo EXIT=\$?; sleep 600"
wait_for s "W W I V   N E T W O R K"
send s "Use cursor pad keys to select packet" x
# The third packet of the list is IceNET's P1.NET.
send s "IceNET           │ P1.NET" Down Down Enter
wait_for s "Use cursor keys to step through packet"

# Goes to item n of the packet.
go() {
  send s "Go To Item" M-g
  tm send-keys -t s "$1" Enter
  wait_for s "Item   │ $1 of"
}

go 6
send s "■ PACKSCAN Item Info ■" Enter
wait_for s "ICELIST.ZIP"
wait_for s "7214F233"
wait_for s "#1 @40 IceNET"
wait_for s "Press ENTER to view text"
send s "Use cursor keys to step through packet" Escape
wait_for s "New External [PackScan]"

go 7
send s "■ LINKER Item Info ■" Enter
wait_for s "FROST.ZIP"
wait_for s "Frostbite Archives weekly new files list"
wait_for s "1 of 3"
send s "Use cursor keys to step through packet" Escape

go 10
send s "■ FLINK Item Info ■" Enter
wait_for s "@17 IceNET"
wait_for s "@123 IceNET"
wait_for s "2 of 5"
send s "Use cursor keys to step through packet" Escape

go 14
send s "Sub Info" M-u
wait_for s "[Here]"
wait_for s "ICEGEN"
wait_for s "IceNET General"
wait_for s "Press ALT+H to view host node data"
send s "Use cursor keys to step through packet" Escape
go 15
send s "Error: This item does not belong to a sub!" M-u
send s "Use cursor keys to step through packet" x

# Another packet: a post whose sub has another host.
send s "Use cursor pad keys to select packet" Escape
send s "Use cursor keys to step through packet" Down Down Down Down Enter
send s "Sub Info" M-u
wait_for s "@123"
wait_for s "Buy & Sell"
capture s | grep -qF "Buy & Sell~3" && fail s "the topic kept its ~number"
send s "Use cursor keys to step through packet" Escape
send s "Are you sure you want to exit TORVA?" M-x
tm send-keys -t s y
wait_for s "EXIT=0"
echo "special: ok"
