#!/usr/bin/env bash
# torva-pkt on a WWIV 5 board's own network files (tests/data/wwiv5/network): contacts
# lists contact.net with each node's pending packet, nodes --json carries the contact and
# callout of each node, sub --json the subscribers of a hosted sub; missing files are no
# error, a damaged one is named once; and no output ever holds a session password.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/batch_lib.sh"
batch_setup
wwiv5_board
net=$board/testnet
all=$work/all-output
: >"$all"
keep() { cat "$work/out" "$work/err" >>"$all"; }

# A board that never called: no contact.net, an empty list and no error.
status "contacts, no contact.net" 0 "$bin" contacts --board "$board"
keep
[ "$(wc -l <"$work/out")" -eq 1 ] || fail "contacts, no contact.net: $(cat "$work/out")"
[ -s "$work/err" ] && fail "contacts, no contact.net: told $(cat "$work/err")"

cp "$data/network/contact.net" "$data/network/callout.net" "$net/"
status "contacts" 0 "$bin" contacts --board "$board"
keep
expect "contacts" "246736  s2.net (282 bytes)" "$work/out"
expect "contacts" "147275" "$work/out"
status "contacts --json" 0 "$bin" contacts --board "$board" --network testnet --json
keep
expect "contacts --json" '"bytesWaiting": 246736' "$work/out"
expect "contacts --json" '"file": "s2.net"' "$work/out"
status "contacts --network 2" 0 "$bin" contacts --board "$board" --network 2 --json
keep
expect "contacts --network 2" '"name": "icenet"' "$work/out"
status "contacts --network 3" 1 "$bin" contacts --board "$board" --network 3
keep
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "contacts --network 3: told $(wc -l <"$work/err") times"
status "contacts --network nonet" 1 "$bin" contacts --board "$board" --network nonet
keep

status "nodes --json" 0 "$bin" nodes --board "$board" --json
keep
expect "nodes --json" '"contact": {' "$work/out"
expect "nodes --json" '"minutes": 60' "$work/out"
expect "nodes --json" '"password": true' "$work/out"
expect "nodes --json" '"other": "&"' "$work/out"
status "nodes" 0 "$bin" nodes --board "$board"
keep

# A damaged contact.net: read as far as its records go, named once.
head -c 50 "$data/network/contact.net" >"$net/contact.net"
status "contacts, damaged" 0 "$bin" contacts --board "$board"
keep
expect "contacts, damaged" "contact.net is damaged: 50 bytes are no whole number of 34-byte records" "$work/err"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "contacts, damaged: told $(wc -l <"$work/err") times"
expect "contacts, damaged" "246736" "$work/out"
cp "$data/network/contact.net" "$net/contact.net"

# A post of a sub this system hosts: its subscribers beside the sub line.
now=$(date +%s)
{ header 0 0 2 1 26 0 0 31; printf 'GENCHAT\0Title\0Sam #1 @2\r\nDate\r\n'; } >"$net/post.net"
printf '2\r\n3\r\n' >"$net/nGENCHAT.net"
status "sub --json" 0 "$bin" sub --json "$net/post.net" 1
keep
expect "sub --json" '"file": "nGENCHAT.net"' "$work/out"
tr -d ' \n' <"$work/out" | grep -qF '"nodes":[2,3]' || fail "sub --json: no subscribers 2 and 3"
rm "$net/nGENCHAT.net"
status "sub --json, not hosted" 0 "$bin" sub --json "$net/post.net" 1
keep
expect "sub --json, not hosted" '"subscribers": null' "$work/out"
status "board --json" 0 "$bin" board "$board" --json
keep

# The session passwords of callout.net are in no output of any command above.
for secret in pass2 pass3; do
  refuse "every output" "$secret" "$all"
done

batch_done "pkt_network_files_test"
