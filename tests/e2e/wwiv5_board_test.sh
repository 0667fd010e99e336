#!/usr/bin/env bash
# The viewer in tmux on the board WWIV 5.9 wrote (tests/data/wwiv5/board): it starts from
# config.json, offers the packets of networks.json's networks and names the node flags the
# WWIV 5 way; a broken config.json ends it with exit code 1 before the screen.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs
tmux_setup wwiv5
export LANG=C.UTF-8 LC_ALL=C.UTF-8

cp -r "${TORVA_SOURCE_DIR:?}/tests/data/wwiv5/board" "$work/board"
# The network's own files as network1/2/3 left them; callout.net holds session passwords.
cp "${TORVA_SOURCE_DIR:?}/tests/data/wwiv5/network/"{contact.net,callout.net} "$work/board/testnet/"
printf '[TORVA]\r\n' >"$work/board/TORVA.INI"
open_packet w5 testnet s2.net
capture w5 | grep -qF "testnet" || fail w5 "no network name"
# Node 2, whom s2.net waits for: what contact.net and callout.net say, never a password.
send w5 "Night Owl Hub" M-n
send w5 "Bytes in 0, out 0, waiting 246,736" Down Enter
capture w5 | grep -qF "Calls @2 every 60 min" || fail w5 "callout.net not shown"
capture w5 | grep -qE "pass2|pass3" && fail w5 "a session password on screen"
send w5 "Night Owl Hub" Escape
send w5 "Use cursor keys to step through packet" Escape
# The origin of the item is this system, node 1: a network coordinator and telnet node.
send w5 "Interop Home BBS" M-f
capture w5 | grep -qF "[■] NC" || fail w5 "NC not marked"
capture w5 | grep -qF "[■] Telnet" || fail w5 "Telnet not marked"
capture w5 | grep -qF "USR HST96" && fail w5 "a DOS flag label on a WWIV 5 board"
send w5 "Use cursor keys to step through packet" Escape
send w5 "Are you sure you want to exit TORVA? [y/n]" M-x
tm send-keys -t w5 y
wait_for w5 "EXIT=0"
capture w5 | grep -qxF "■ Reading config.json" || fail w5 "start-up line missing"

# The packet list follows the board while it is shown: a packet network1 leaves appears
# (wait_for allows 10 s; the list looks once a second), one removed goes.
start_torva list "$work/board"
wait_for list "W W I V   N E T W O R K"
send list "Use cursor pad keys to select packet" x
cp "$work/board/testnet/s2.net" "$work/board/testnet/p1.net"
wait_for list "p1.net"
rm "$work/board/testnet/p1.net"
wait_gone list "p1.net"
send list "Are you sure you want to exit to DOS?" Escape
tm send-keys -t list y
wait_for list "EXIT=0"

printf '{"config": {"datadir": "data",' >"$work/board/config.json"
start_torva bad "$work/board"
wait_for bad "EXIT=1"
capture bad | grep -qF "Error: config.json: parse error at line 1" || fail bad "no reason given"
echo "wwiv5 board: ok"
