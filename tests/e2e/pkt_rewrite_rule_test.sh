#!/usr/bin/env bash
# One rewrite rule for the viewer and torva-pkt, on the packet WWIV 5.9 wrote, in the
# board WWIV 5.9 left: rewrite --drop-bad-node drops what the viewer's ALT+C drops with
# DROP_BAD_NODE (the same bytes) and names it; without it nothing is dropped for an
# unknown node.  And rewrite's words on every exit: a reversed range is a wrong command
# line, a packet changed by another program is told as such, nothing said to be deleted.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"  # tm and capture
. "$(dirname "${BASH_SOURCE[0]}")/batch_lib.sh"
need_programs
server=torva-pkt-rule-$$
batch_setup 'tm kill-server 2>/dev/null'
export LANG=C.UTF-8 LC_ALL=C.UTF-8
data=${TORVA_SOURCE_DIR:?}/tests/data/wwiv5
cp -r "$data/board" "$work/board"
chmod -R u+w "$work/board"
printf '[TORVA]\r\n' >"$work/board/TORVA.INI"
mix=$work/board/testnet/p1.net  # a name the board offers
cp "$data/packets/wwiv_mix.net" "$mix"

# Without --drop-bad-node the packet keeps every item and destination: the same bytes.
status "rewrite, no rule" 0 "$bin" rewrite "$mix"
expect "rewrite, no rule" "kept 22 items, dropped 0" "$work/out"
refuse "rewrite, no rule" "unknown nodes" "$work/out"
same "rewrite, no rule" "$mix" "$data/packets/wwiv_mix.net"

# With it: the sub responses to node 6 and the 300-node post go, node 6 leaves a list.
status "rewrite --drop-bad-node" 0 "$bin" rewrite --drop-bad-node "$mix"
expect "rewrite --drop-bad-node" \
  "dropped 3 items to unknown nodes: 11 (@6), 12 (@6), 18 (@100 @101 @102 @103 @104 and 295 more)" \
  "$work/out"
expect "rewrite --drop-bad-node" "removed unknown nodes from 1 destination list: 14 (@6)" "$work/out"
expect "rewrite --drop-bad-node" "kept 19 items, dropped 3: 11-12, 18" "$work/out"
cp "$mix" "$work/batch.net"
cp "$data/packets/wwiv_mix.net" "$mix"
status "rewrite --drop-bad-node --json" 0 "$bin" rewrite --drop-bad-node --json "$mix"
python3 - "$work/out" <<'EOF' || fail "rewrite --json: not the document it should be"
import json, sys
d = json.load(open(sys.argv[1]))
assert (d["outcome"], d["written"], d["kept"], d["dropped"]) == ("rewritten", True, 19, [11, 12, 18]), d
u = {x["item"]: x for x in d["unknownNodes"]}
assert sorted(u) == [11, 12, 14, 18], sorted(u)
assert (u[14]["nodes"], u[14]["itemDropped"]) == ([6], False), u[14]
assert (u[11]["nodes"], u[11]["itemDropped"]) == ([6], True), u[11]
assert u[18]["nodes"] == list(range(100, 400)), u[18]["nodes"][:3]
assert d["damage"] == [] and d["deletedMatching"] is None, d
EOF
same "rewrite --json" "$mix" "$work/batch.net"

# The viewer's ALT+C on the same packet, DROP_BAD_NODE on by default: the same bytes.
cp "$data/packets/wwiv_mix.net" "$mix"
open_packet v testnet p1.net
send v "Rewrite the current packet?" M-c
capture v | grep -qF "3 items to unknown nodes + 1 list shortened: PERMANENTLY deleted!" ||
  fail v "the question does not name what the node list drops: $(capture v | tail -4)"
# F1 at the question lists them; ESC goes back to the question.
send v "Items 11-12 and 18 are left out" F1
capture v | grep -qE "^ +14 .*@6" || fail v "F1: item 14's list is not shown"
send v "Rewrite the current packet?" Escape
tm send-keys -t v y
for ((i = 0; i < 100; i++)); do
  [ "$(stat -c %s "$mix")" = "$(stat -c %s "$work/batch.net")" ] && break
  sleep 0.05
done
same "ALT+C and rewrite --drop-bad-node" "$mix" "$work/batch.net"
tm kill-session -t v

# --- what rewrite says ---------------------------------------------------------------
cp "$data/packets/wwiv_mix.net" "$mix"
status "reversed range" 2 "$bin" rewrite --delete 5-3 "$mix"
expect "reversed range" "bad item range '5-3': the first item comes first (3-5)" "$work/err"
same "reversed range" "$mix" "$data/packets/wwiv_mix.net"
mkdir -p "$work/loose"
cp "$mix" "$work/loose/x.net"
status "no node list" 2 "$bin" rewrite --drop-bad-node "$work/loose/x.net"
expect "no node list" "--drop-bad-node needs the node list" "$work/err"
same "no node list" "$work/loose/x.net" "$mix"

# Changed under the rewrite: the packet is held while the rewrite waits for it and cut
# short before it is let go.  Told on standard error, and with --json in the document too.
for json in "" --json; do
  cp "$data/packets/wwiv_mix.net" "$mix"
  exec 9<>"$mix"
  flock -x 9
  # shellcheck disable=SC2086
  "$bin" rewrite $json --delete-matching --main-type 2 "$mix" >"$work/out" 2>"$work/err" &
  rewriter=$!
  for ((i = 0; i < 100; i++)); do grep -q "^Opening " "$work/err" && break; sleep 0.05; done
  truncate -s 2000 "$mix"
  flock -u 9
  exec 9>&-
  wait "$rewriter"
  code=$?
  [ "$code" = 3 ] || fail "changed $json: exit $code, wanted 3 ($(cat "$work/err"))"
  expect "changed $json" "testnet/p1.net was changed by another program; nothing was written" \
    "$work/err"
  refuse "changed $json" "reloading" "$work/err"
  [ "$(stat -c %s "$mix")" = 2000 ] || fail "changed $json: something was written"
  if [ -z "$json" ]; then
    refuse "changed" "deleted" "$work/out"
  else
    python3 -c 'import json,sys; d = json.load(open(sys.argv[1]))
assert (d["outcome"], d["written"], d["kept"], d["unknownNodes"]) == ("changed", False, None, []), d' \
      "$work/out" || fail "changed --json: not the document it should be"
  fi
done

batch_done pkt_rewrite_rule_test
