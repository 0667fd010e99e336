#!/usr/bin/env bash
# torva-pkt as cron runs it on the demo board: check --board (exit status, quiet success,
# the damaged and unreadable packets in --json), and the damage of a packet told once on
# standard error by every command that reads it, whatever it prints.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/batch_lib.sh"
batch_setup

"$bin" demo-board "$work/board" >/dev/null || fail "demo-board exited $?"
cd "$work/board" || exit 1

# --- check --board: every packet of the searched networks, node lists left out ---------
status "check --board" 2 "$bin" check --board .
expect "check --board" "WWIVNET/CHECK.NET: damaged, 6 items after recovery" "$work/out"
expect "check --board" "ICENET/P1.NET: clean, 16 items" "$work/out"
expect "check --board" "WWIVNET/P2.NET: P2.NET is compressed" "$work/err"
refuse "check --board" "BBSDATA.NET" "$work/out"
refuse "check --board" "BBSDATA.NET" "$work/err"
status "check -q --board" 2 "$bin" check -q --board .
refuse "check -q --board" "clean" "$work/out"
expect "check -q --board" "WWIVNET/DEAD.NET: damaged" "$work/out"

status "check --json --board" 2 "$bin" check --json --board "$work/board"
python3 - "$work/out" "$work/board" <<'EOF' || fail "check --json: not the document it should be"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["status"] == "unreadable", d["status"]
by = {p["path"][len(sys.argv[2]) + 1:]: p for p in d["packets"]}
assert not any("BBSDATA" in k for k in by), list(by)
c = by["WWIVNET/CHECK.NET"]
assert (c["network"], c["items"], c["status"]) == ("WWIVnet", 6, "damaged"), c
assert "invalid: [CHECK.NET] Byte 108 - Invalid list length" in c["damage"], c["damage"]
assert c["damage"][-1] == "the file would grow by 22 bytes", c["damage"]
u = by["WWIVNET/P2.NET"]
assert (u["items"], u["status"], u["damage"]) == (None, "unreadable", []), u
assert u["error"] == "P2.NET is compressed.  Can't read!", u["error"]
p = by["ICENET/P1.NET"]
assert (p["network"], p["items"], p["status"], p["damage"]) == ("IceNET", 16, "clean", []), p
EOF

# A packet named directly has its network when a board holds it, else null.
cp WWIVNET/DEAD.NET "$work/loose.NET"
"$bin" check --json WWIVNET/P1.NET "$work/loose.NET" >"$work/out" 2>/dev/null
python3 - "$work/out" <<'EOF' || fail "check --json PACKET: the networks"
import json, sys
d = json.load(open(sys.argv[1]))
assert [p["network"] for p in d["packets"]] == ["WWIVnet", None], d["packets"]
assert d["board"] is None and d["status"] == "damaged", d
EOF

# A board whose packets are all clean: a nightly check that says nothing and exits 0.
cp -r "$work/board" "$work/clean"
rm "$work/clean/WWIVNET/CHECK.NET" "$work/clean/WWIVNET/DEAD.NET" "$work/clean/WWIVNET/P2.NET"
status "check -q, all clean" 0 "$bin" check -q --board "$work/clean"
[ -s "$work/out" ] && fail "check -q, all clean: printed $(head -c 200 "$work/out")"
[ -s "$work/err" ] && fail "check -q, all clean: said $(head -c 200 "$work/err")"
status "check, neither packet nor board" 2 "$bin" check
expect "check, neither packet nor board" "no packet given" "$work/err"
status "check, no board" 2 "$bin" check --board "$work/none"

# --- the damage is never silent ------------------------------------------------------
cp WWIVNET/CHECK.NET "$work/before"
told_once() {  # told_once WHAT: the damage heads standard error once, in check's words
  [ "$(grep -c 'CHECK.NET: damaged, 6 items after recovery' "$work/err")" -eq 1 ] ||
    fail "$1: the damage is not told once: $(head -c 300 "$work/err")"
  [ "$(grep -c 'invalid: \[CHECK.NET\] Byte 431 - Invalid main type' "$work/err")" -eq 1 ] ||
    fail "$1: the invalid item is not told once"
  expect "$1" "would write the header at byte 321 (deleted placeholder of 96 text bytes)" \
    "$work/err"
  refuse "$1" "Byte 431" "$work/out"
}
while IFS='|' read -r want args; do
  # shellcheck disable=SC2086
  status "$args" "$want" "$bin" $args
  told_once "$args"
done <<'EOF'
0|dump WWIVNET/CHECK.NET
0|dump --verbose --json-lines WWIVNET/CHECK.NET
0|dump -q WWIVNET/CHECK.NET
0|show WWIVNET/CHECK.NET 1
0|show --raw WWIVNET/CHECK.NET 3
1|search --text nothing-here WWIVNET/CHECK.NET
0|search --count --main-type 2 WWIVNET/CHECK.NET
0|extract -o out.txt --force WWIVNET/CHECK.NET
EOF
same "the reads" WWIVNET/CHECK.NET "$work/before"

# --json documents carry the same lines.
for args in "dump --json" "search --json --main-type 2" "scan --dry-run --json" "show --json"; do
  n=""; [ "${args#show}" != "$args" ] && n=1
  # shellcheck disable=SC2086
  "$bin" $args WWIVNET/CHECK.NET $n >"$work/out" 2>/dev/null
  python3 - "$work/out" <<'EOF' || fail "$args: no damage array"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["damage"][0] == "invalid: [CHECK.NET] Byte 108 - Invalid list length", d["damage"]
assert "recovery:     Notice: Item #4 has been deleted by error recovery!" in d["damage"]
EOF
done
"$bin" dump --json WWIVNET/P1.NET >"$work/out" 2>"$work/err"
python3 -c 'import json,sys; assert json.load(open(sys.argv[1]))["damage"] == []' "$work/out" ||
  fail "dump --json of a clean packet: damage not empty"
[ -s "$work/err" ] && fail "dump of a clean packet: said $(head -c 200 "$work/err")"

batch_done pkt_nightly_test
