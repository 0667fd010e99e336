#!/usr/bin/env bash
# torva-pkt on the special items and subs of the demo board: show --json carries the
# decoded FLINK, LINKER and PACKSCAN records (and none for other items), and sub prints
# the SUBS.* line of a post, with its exit status when there is none; nothing is left
# behind in the network directory or the temporary directory.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/batch_lib.sh"
batch_setup

"$bin" demo-board "$work/b" >/dev/null 2>&1 || { echo "FAIL: demo-board"; exit 1; }
ice=$work/b/ICENET/P1.NET
wwiv=$work/b/WWIVNET
before=$(ls -l "$work/b/ICENET" "$wwiv")

# field ITEM EXPRESSION: a value of show --json, read by python's json module.
field() {
  "$bin" show "$ice" "$1" --json 2>"$work/err" |
    python3 -c "import json,sys; d=json.load(sys.stdin); print($2)" 2>>"$work/err"
}
check() {  # check WHAT GOT WANTED
  [ "$2" = "$3" ] || fail "$1: '$2', wanted '$3' ($(head -c 200 "$work/err"))"
}
check "PACKSCAN kind" "$(field 6 'd["record"]["kind"]')" PACKSCAN
check "PACKSCAN crc" "$(field 6 'd["record"]["crc32"]')" 7214F233
check "PACKSCAN file" "$(field 6 'd["record"]["fileName"]')" ICELIST.ZIP
check "LINKER block" "$(field 7 'd["record"]["blockCount"]')" 3
check "LINKER exact size" "$(field 8 'd["record"]["fileName"]')" REG.DAT
check "short LINKER" "$(field 9 '"record" in d')" False
check "FLINK sender" "$(field 10 'd["record"]["fromNode"]')" 17
check "FLINK at the end" "$(field 16 'd["record"]["blockNumber"]')" 5
check "post" "$(field 14 '"record" in d')" False

# sub: found, not found, not a sub item, no SUBS.* files.
out=$("$bin" sub "$ice" 14 2>"$work/err"); code=$?
check "sub found" "$code:$out" "0:ICEGEN     40 RA    IceNET General"
"$bin" sub "$wwiv/LOCAL.NET" 4 >"$work/out" 2>"$work/err"; code=$?
check "sub not found" "$code:$(cat "$work/err")" "1:torva-pkt: no data found for subtype ANSIART"
[ -s "$work/out" ] && fail "sub not found wrote to standard output"
"$bin" sub "$ice" 15 >/dev/null 2>"$work/err"; code=$?
check "not a sub" "$code" 1
grep -qF "does not belong to a sub" "$work/err" || fail "not a sub: $(cat "$work/err")"
mkdir "$work/nosubs" && cp "$ice" "$work/nosubs/"
"$bin" sub "$work/nosubs/P1.NET" 14 >/dev/null 2>"$work/err"; code=$?
check "no SUBS.* files" "$code:$(cat "$work/err")" "1:torva-pkt: no SUBS.* files in $work/nosubs/"
"$bin" sub "$ice" 99 >/dev/null 2>"$work/err"; code=$?
check "no such item" "$code" 2
json=$("$bin" sub "$wwiv/LOCAL.NET" 10 --json 2>"$work/err" |
  python3 -c 'import json,sys; d=json.load(sys.stdin); f=d["flags"]; print(d["topic"], all(f.values()))')
check "sub --json" "$json" "Door Games ~ LORD, TW2002 & Usurper True"

# SUBS.* that are no lists or too big: a device passed over, a file read up to 16 MB
# (named on standard error once), the line found in the next file.
mkdir "$work/odd" && cp "$ice" "$work/b/ICENET/"SUBS.* "$work/odd/"
ln -s /dev/zero "$work/odd/SUBS.0"
truncate -s 40M "$work/odd/SUBS.00"
out=$(timeout 20 "$bin" sub "$work/odd/P1.NET" 14 2>"$work/err"); code=$?
check "odd SUBS.*" "$code:$out" "0:ICEGEN     40 RA    IceNET General"
check "odd SUBS.* note" "$(cat "$work/err")" \
  "torva-pkt: SUBS.00 is larger than 16 MB: only its first 16 MB were searched"

[ "$(ls -l "$work/b/ICENET" "$wwiv")" = "$before" ] || fail "the network directories changed"
[ -z "$(ls -A "$TMPDIR")" ] || fail "left behind in TMPDIR: $(ls -A "$TMPDIR")"
batch_done "pkt special"
