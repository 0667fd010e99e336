#!/usr/bin/env bash
# The special-item and sub screens as a sysop meets them, in tmux on the demo board:
# ENTER on a PACKSCAN, a LINKER and a FLINK item shows its information screen and ESC
# returns to the item; ALT+U on a post shows its sub, for the own system as [Here] and
# for another host by its node number, and ALT+H from there shows the host's node data;
# a SUBS.* link to /dev/zero is passed over.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs
tmux_setup special
export LANG=C.UTF-8 LC_ALL=C.UTF-8

"$pkt" demo-board "$work/board" >/dev/null
printf '[TORVA]\r\n' >"$work/board/TORVA.INI"
# A SUBS.* that is no list: ALT+U passes over it instead of reading without end.
ln -s /dev/zero "$work/board/ICENET/SUBS.0"

# Goes to item n of the packet.
go() {
  send "$1" "Go To Item" M-g
  tm send-keys -t "$1" "$2" Enter
  wait_for "$1" "Item   │ $2 of"
}

leave() {
  send "$1" "Are you sure you want to exit TORVA? [y/n]" M-x
  send "$1" "EXIT=0" y
}

# --- IceNET P1.NET: the utilities' items and a post of a sub hosted here ----------------
open_packet ice IceNET P1.NET
go ice 6
send ice "■ PACKSCAN Item Info ■" Enter
wait_for ice "ICELIST.ZIP"
wait_for ice "7214F233"
wait_for ice "#1 @40 IceNET"
wait_for ice "Press ENTER to view text"
# ENTER shows the text behind the record in the viewer; ESC comes back to the info screen.
send ice "IceNET node list, full update" Enter
wait_for ice "] Sound ║ Line 4 of 4"
capture ice | grep -qF "ICELIST.ZIP" && fail ice "the viewer showed the record's bytes"
send ice "■ PACKSCAN Item Info ■" Escape
wait_for ice "Press ENTER to view text"
send ice "Use cursor keys to step through packet" Escape
wait_for ice "New External [PackScan]"

go ice 7
send ice "■ LINKER Item Info ■" Enter
wait_for ice "FROST.ZIP"
wait_for ice "Frostbite Archives weekly new files list"
wait_for ice "1 of 3"
send ice "Use cursor keys to step through packet" Escape

go ice 10
send ice "■ FLINK Item Info ■" Enter
wait_for ice "@17 IceNET"
wait_for ice "@123 IceNET"
wait_for ice "2 of 5"
send ice "] Sound ║ Line" Enter
send ice "■ FLINK Item Info ■" Escape
send ice "Use cursor keys to step through packet" Escape

go ice 14
send ice "Sub Info" M-u
wait_for ice "[Here]"
wait_for ice "ICEGEN"
wait_for ice "IceNET General"
wait_for ice "Press ALT+H to view host node data"
send ice "The Harbor Light BBS" M-h
send ice "IceNET General" Escape
send ice "Use cursor keys to step through packet" Escape
go ice 15
send ice "Error: This item does not belong to a sub!" M-u
send ice "Use cursor keys to step through packet" x
leave ice

# --- IceNET UNWANTED.NET: a post whose sub another system hosts ---------------------------
open_packet ads IceNET UNWANTED.NET
send ads "Sub Info" M-u
wait_for ads "@123"
wait_for ads "Buy & Sell"
capture ads | grep -qF "Buy & Sell~3" && fail ads "the topic kept its ~number"
send ads "Glacier Point" M-h
wait_for ads "British Columbia, Canada"
send ads "Buy & Sell" Escape
send ads "- IceNET" M-n
send ads "Buy & Sell" Escape
wait_for ads "Press ALT+H to view host node data"
send ads "Use cursor keys to step through packet" Escape
leave ads
echo "special: ok"
