#!/usr/bin/env bash
# torva-pkt over whole boards: the demo board in the DOS-copied layout, the same board
# with every name lower-cased as a copy from DOS may leave it, the WWIV 5 layout, and the
# board WWIV 5.9 wrote.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/batch_lib.sh"
batch_setup

# 1. Demo board, DOS layout.
"$bin" demo-board "$work/dos" >"$work/demo.out" 2>&1 || fail "demo-board exited $?"
[ -f "$work/dos/CONFIG.DAT" ] || fail "demo-board wrote no CONFIG.DAT"
"$bin" board "$work/dos" >"$work/dos.out" 2>"$work/dos.err" || fail "board (dos) exited $?"
[ -s "$work/dos.err" ] && fail "board dos: a success without a terminal is not quiet: $(cat "$work/dos.err")"
"$bin" board --verbose "$work/dos" >/dev/null 2>"$work/dos.err" || fail "board --verbose exited $?"
for text in 'C:\WWIV\DATA\' WWIVnet IceNET GWARnet CHECK.NET P0-40-1.NET S40001.NET; do
  expect "board dos" "$text" "$work/dos.out"
done
refuse "board dos" "P3.NET" "$work/dos.out"
expect "board dos progress" "Searching for packets" "$work/dos.err"

# 2. The same board after a copy that lower-cased every name.
cp -r "$work/dos" "$work/lower"
find "$work/lower" -depth -mindepth 1 | while read -r path; do
  base=$(basename "$path")
  lower=$(echo "$base" | tr 'A-Z' 'a-z')
  [ "$base" = "$lower" ] || mv "$path" "$(dirname "$path")/$lower"
done
[ -f "$work/lower/config.dat" ] || fail "lower-casing did not happen"
"$bin" board "$work/lower" --json >"$work/lower.json" 2>/dev/null || fail "board (lower) exited $?"
for text in '"systemNode": 2050' '"name": "check.net"' '"name": "p0-40-1.net"' \
    '"directory": "C:\\WWIV\\ICENET\\"'; do
  expect "board lower" "$text" "$work/lower.json"
done

# 3. WWIV 5.9 layout: config.json and networks.json, lower-case names, relative directories.
"$bin" demo-board --wwiv5 "$work/w5" >/dev/null 2>&1 || fail "demo-board --wwiv5 exited $?"
[ -f "$work/w5/config.json" ] && [ -f "$work/w5/data/networks.json" ] && [ ! -e "$work/w5/config.dat" ] ||
  fail "no WWIV 5 files"
"$bin" board "$work/w5" --json >"$work/w5.json" 2>/dev/null || fail "board (w5) exited $?"
for text in '"kind": "WWIV5"' '"kindReason": "config.json"' '"dataDir": "data/"' '"systemNode": 0' \
    '"directory": "wwivnet/"' '"name": "p0-40-1.net"' '"node": 40050'; do
  expect "board w5" "$text" "$work/w5.json"
done
# Keys in their documented order, the board's fields before its tables.
keys=$(grep -o '"[a-zA-Z]*":' "$work/w5.json" | head -11 | tr -d '":\n')
[ "$keys" = "kindkindReasondataDirgfilesDirsystemNodenetworksnumbernamedirectorypathnode" ] ||
  fail "board w5: JSON keys out of order: $keys"
"$bin" board "$work/w5" >"$work/w5.out" 2>/dev/null || fail "board (w5, text) exited $?"
grep -qxF "Board:        WWIV 5 board (config.json)" "$work/w5.out" || fail "board w5: no kind line"
# An FTN network's WWIV packets are listed; its FidoNet files are named as not read.
expect "board w5" "ftn: its WWIV packets are listed; 1 FidoNet file (.pkt, bundles) not read" "$work/w5.out"
refuse "board w5" "Not searched" "$work/w5.out"
tr -d ' \n' <"$work/w5.json" | grep -qF '"node":0,"type":"ftn","notRead":["00000001.pkt"]}' ||
  fail "board w5: FidoNet not listed as an ftn network"
tr -d ' \n' <"$work/w5.json" | grep -qF '"notSearched":[]' || fail "board w5: notSearched not empty"
TORVA_BOARD_KIND=DOS "$bin" board "$work/w5" >/dev/null 2>"$work/w5dos.err" && fail "board w5 as DOS exited 0"
expect "board w5 as DOS" "Unable to locate or open CONFIG.DAT!" "$work/w5dos.err"

# 3b. The board WWIV 5.9 itself wrote: its packets from config.json, its flags by WWIV 5's names.
cp -r "${TORVA_SOURCE_DIR:?}/tests/data/wwiv5/board" "$work/real5"
"$bin" board "$work/real5" --json >"$work/real5.json" 2>/dev/null || fail "board (real5) exited $?"
for text in '"kind": "WWIV5"' '"name": "local.net"' '"name": "s2.net"' '"node": 7'; do
  expect "board real5" "$text" "$work/real5.json"
done
"$bin" nodes --board "$work/real5" --json >"$work/real5nodes.json" 2>/dev/null ||
  fail "nodes (real5) exited $?"
tr -d ' \n' <"$work/real5nodes.json" >"$work/real5nodes.flat"
expect "nodes real5" '"number":1,"name":"InteropHomeBBS"' "$work/real5nodes.flat"
expect "nodes real5" '"flags":2052,"flagNames":["Telnet","NC"]' "$work/real5nodes.flat"
expect "nodes real5" '"flags":4096,"flagNames":["GC"]' "$work/real5nodes.flat"
printf '{"config": {"datadir": "data",' >"$work/real5/config.json"
"$bin" board "$work/real5" >/dev/null 2>"$work/real5.err" && fail "board with a broken config.json exited 0"
expect "broken config.json" "config.json: parse error at line 1" "$work/real5.err"

# 4. Node lists with regions, from the board and from a file.
"$bin" nodes --board "$work/w5" --network 2 --json -v >"$work/nodes.json" 2>"$work/nodes.err" ||
  fail "nodes exited $?"
expect "nodes" '"region": "Ontario, Canada"' "$work/nodes.json"
expect "nodes sorts the unsorted list" "Sorting node number data" "$work/nodes.err"
"$bin" nodes "$work/dos/GWARNET/BBSDATA.NET" >"$work/gwar.out" 2>/dev/null || fail "nodes file exited $?"
expect "nodes file" "65001" "$work/gwar.out"
(cd "$work/dos" && "$bin" nodes --board "$work/w5" GWARNET/BBSDATA.NET >"$work/rel.out" 2>/dev/null) ||
  fail "nodes with a relative file exited $?"
expect "nodes relative file" "Rainy Day Gaming" "$work/rel.out"

# 4b. Paths as found on disk beside the stored DOS text; nodes says which network it chose
# and names the node list it could not open, once, without a key prompt.
expect "board paths" "C:\\WWIV\\ICENET\\          $work/dos/ICENET/" "$work/dos.out"
expect "board paths" "$work/dos/ICENET/P0-40-1.NET" "$work/dos.out"
expect "board w5 paths" "\"path\": \"$work/w5/wwivnet/p1.net\"" "$work/w5.json"
"$bin" nodes --board "$work/dos" >/dev/null 2>"$work/chosen.err" || fail "nodes (first network) exited $?"
[ -s "$work/chosen.err" ] && fail "nodes: a success without a terminal is not quiet: $(cat "$work/chosen.err")"
"$bin" nodes --board "$work/dos" --verbose >/dev/null 2>"$work/chosen.err" ||
  fail "nodes --verbose exited $?"
expect "nodes chosen" "Network 1 (WWIVnet), the first of the board's 3" "$work/chosen.err"
cp -r "$work/dos" "$work/nolist" && rm "$work/nolist/WWIVNET/BBSDATA.NET"
"$bin" nodes --board "$work/nolist" >/dev/null 2>"$work/nolist.err" && fail "nodes without a list succeeded"
expect "nodes no list" "torva-pkt: C:\\WWIV\\WWIVNET\\BBSDATA.NET ($work/nolist/WWIVNET/BBSDATA.NET): Unable to open BBSDATA.NET!" \
  "$work/nolist.err"
[ "$(grep -c 'BBSDATA.NET!' "$work/nolist.err")" -eq 1 ] || fail "nodes no list: the error is not said once"
refuse "nodes no list" "Press any key" "$work/nolist.err"

# 5. Failures: no board, a corrupt network list, a demo board over a live one.
"$bin" board "$work/none" >/dev/null 2>"$work/none.err" && fail "board without CONFIG.DAT succeeded"
grep -qx "torva-pkt: Unable to locate or open CONFIG.DAT!" "$work/none.err" ||
  fail "no board: not one clean error line: $(head -c 80 "$work/none.err")"
head -c 150 "$work/dos/DATA/NETWORKS.DAT" >"$work/short" && cp "$work/short" "$work/dos/DATA/NETWORKS.DAT"
"$bin" board "$work/dos" >/dev/null 2>"$work/corrupt.err" && fail "corrupt NETWORKS.DAT accepted"
expect "corrupt" "NETWORKS.DAT appears to be corrupt!" "$work/corrupt.err"
cp "$work/dos/CONFIG.DAT" "$work/config.before"
"$bin" demo-board "$work/dos" >/dev/null 2>&1 && fail "demo-board overwrote a board"
cmp -s "$work/dos/CONFIG.DAT" "$work/config.before" || fail "demo-board changed CONFIG.DAT"

batch_done "board e2e"
