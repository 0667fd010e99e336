#!/usr/bin/env bash
# torva-pkt's packet commands on small packets built here byte by byte: check's exit
# status, scan --json with and without --dry-run, dump, show and rewrite --delete, the
# one-line errors for bad arguments, missing, locked and unreadable files, and what is
# listed while the scan reads a packet that recovery changes.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/batch_lib.sh"
lockpid=
batch_setup '[ -n "$lockpid" ] && kill "$lockpid" 2>/dev/null'
one_line_error() {  # one_line_error WHAT: standard error holds exactly one torva-pkt line
  local n
  n=$(grep -c '^torva-pkt: ' "$work/err")
  [ "$n" -eq 1 ] || fail "$1: $n error lines on standard error"
}
no_leftovers() {  # no_leftovers WHAT: no index, work file or private index directory
  local left
  left=$(find "$work/net" "$TMPDIR" -mindepth 1 \( -name '*.TRV' -o -name 'torva-pkt-*' \))
  [ -z "$left" ] || fail "$1: left behind: $left"
}

# Items of mail (header and le in batch_lib.sh).
mail() {  # mail TEXT: an item of mail from 1 to 2 with the text (printf escapes)
  header 2 1 1 1 2 0 0 "$(printf '%b' "$1" | wc -c)"
  printf '%b' "$1"
}
now=$(date +%s)

mkdir -p "$work/net"
text1='Hello \x033world\x030\r\n'
{ mail "$text1"; } >"$work/item1"
{ header 0 0 1 1 3 1 3 4; printf '%b' "$(le 2 4)$(le 2 5)$(le 2 6)"; printf 'post'; } >"$work/item2"
{ mail 'third item'; } >"$work/item3"
cat "$work/item1" "$work/item2" "$work/item3" >"$work/net/P1.NET"
cp "$work/net/P1.NET" "$work/clean"
{ cat "$work/clean"; printf 'ABCDE'; } >"$work/net/P2.NET"
cp "$work/net/P2.NET" "$work/damaged"
head -c 23 "$work/clean" >"$work/net/P3.NET"
{ header 0 0 1 1 65535 0 3 4; printf '%b' "$(le 2 4)$(le 2 5)$(le 2 6)"; printf 'gone'; } \
  >"$work/net/P4.NET"

# 1. check: 0 clean, 1 damaged, 2 unreadable; it changes nothing.
status "check clean" 0 "$bin" check "$work/net/P1.NET"
expect "check clean" "clean, 3 items" "$work/out"
status "check damaged" 1 "$bin" check "$work/net/P2.NET"
expect "check damaged" "Truncating here [24 bytes skipped]" "$work/out"
expect "check damaged" "Item size exceeds end of packet" "$work/out"
expect "check damaged" "grow by 19 bytes" "$work/out"
same "check damaged" "$work/net/P2.NET" "$work/damaged"
status "check fold" 1 "$bin" check "$work/net/P4.NET"
expect "check fold" "would write the header at byte 1 (destination list folded into the text)" \
  "$work/out"
status "check both" 1 "$bin" check "$work/net/P1.NET" "$work/net/P2.NET"
status "check missing" 2 "$bin" check "$work/net/P1.NET" "$work/net/NONE.NET"
expect "check missing" "NONE.NET: no such packet file" "$work/err"
grep -q "NONE.NET" "$work/out" && fail "check missing: the error is on standard output too"
status "check directory" 2 "$bin" check "$work/net"
expect "check directory" "net: not a packet file (a directory)" "$work/err"
one_line_error "check directory"
head -c 300 /dev/zero | tr '\0' '\377' >"$work/junk.NET"
status "check no item" 2 "$bin" check "$work/junk.NET"
expect "check no item" "holds no item at all" "$work/err"
one_line_error "check no item"
{ mail 'only one'; } >"$work/one.NET"
status "check one" 0 "$bin" check "$work/one.NET"
expect "check one" "clean, 1 item" "$work/out"
grep -q "1 items" "$work/out" && fail "check one: '1 items'"
status "check 23 bytes" 2 "$bin" check "$work/net/P3.NET"
expect "check 23 bytes" "Packet is too small to be valid!" "$work/err"
no_leftovers "check"

# 2. scan --json --dry-run reports the repair and leaves the file byte for byte.
status "scan dry" 0 "$bin" scan --json --dry-run --node 7 "$work/net/P2.NET"
same "scan dry" "$work/net/P2.NET" "$work/damaged"
size=$(stat -c %s "$work/damaged")
expect "scan dry" "\"size\": $((size + 19))" "$work/out"
expect "scan dry" '"Unable to recover!  Truncating here [24 bytes skipped]."' "$work/out"
expect "scan dry" "\"[P2.NET] Byte $((size - 4)) - Item size exceeds end of packet\"" "$work/out"
item='{"number":2,"position":42,"length":4,"mainType":3,"minorType":1,"method":0,'
item+='"fromSystem":1,"fromUser":1,"toSystem":0,"toUser":0,"listLength":3,"destination":3,'
# A DOS board's dates are wall-clock times, shown with the zone's offset at that time.
date_text=$(date -u -d "@$now" +%FT%T)$(date -d "$(date -u -d "@$now" +'%F %T')" +%:z)
item+="\"destinations\":[4,5,6],\"date\":$now,\"dateText\":\"$date_text\","
item+='"age":0,"ageHours":0,"deleted":false,'
item+='"name":"Post [SubType 1]","subtype":"1","title":null,"author":null,"dateLine":null}'
expect "scan dry item 2" "$item" "$work/out"
expect "scan dry placeholder" '"mainType":65535,"minorType":0,"method":0,"fromSystem":7,' "$work/out"
expect "scan dry placeholder" '"name":"<<< Deleted >>>"' "$work/out"
expect "scan dry" '"name":"Email","title":null,"author":null,"dateLine":null}' "$work/out"
expect "scan dry repairs" "would write the header at byte $((size - 4)) (deleted placeholder of 0 text bytes)" \
  "$work/err"
expect "scan dry repairs" "would repair: 1 placeholder of 24 bytes, file would grow by 19 bytes" "$work/err"
no_leftovers "scan dry"
# A question is answered by its flag and told as a statement; nobody is asked for a key.
cp "$work/junk.NET" "$work/net/P8.NET"
status "scan first bad" 2 "$bin" scan --dry-run "$work/net/P8.NET"
expect "scan first bad" "P8.NET: first item bad; not loaded (--yes loads it)" "$work/err"
for text in "Do you want" "Press any key" "?"; do
  grep -qF "$text" "$work/err" && fail "scan first bad: '$text' on standard error"
done
one_line_error "scan first bad"

# 3. scan without --dry-run repairs the file; the next check finds it clean.
status "scan" 0 "$bin" scan "$work/net/P2.NET"
expect "scan repairs" "repaired: 1 placeholder of 24 bytes, file grew by 19 bytes" "$work/err"
[ "$(stat -c %s "$work/net/P2.NET")" -eq $((size + 19)) ] || fail "scan: the file did not grow by 19"
status "check repaired" 0 "$bin" check "$work/net/P2.NET"
no_leftovers "scan"

# 4. dump keeps colour codes, show removes them, show --raw gives the bytes.
status "dump" 0 "$bin" dump "$work/net/P1.NET"
expect "dump" "=== item 3 of 3 ===" "$work/out"
expect "dump" "Hello ♥3world♥0" "$work/out"
expect "dump" 'name: "Post [SubType 1]"' "$work/out"
expect "dump" "dateText: \"$date_text\"" "$work/out"
status "dump json" 0 "$bin" dump --json "$work/net/P1.NET"
expect "dump json" '"text":"third item"' "$work/out"
status "show" 0 "$bin" show "$work/net/P1.NET" 1
expect "show" "Hello world" "$work/out"
status "show raw" 0 "$bin" show "$work/net/P1.NET" 1 --raw
printf '%b' "$text1" >"$work/text1"
same "show raw" "$work/out" "$work/text1"
status "show beyond" 2 "$bin" show "$work/net/P1.NET" 4
one_line_error "show beyond"
same "read-only commands" "$work/net/P1.NET" "$work/clean"
no_leftovers "dump and show"

# 4a. dump marks the separators of a message's head: NUL and CR LF.
{ mail 'A title\x00Sysop #1 @1\r\nThu Dec 24 2026\r\nBody\r\n'; } >"$work/net/P7.NET"
status "dump marks" 0 "$bin" dump "$work/net/P7.NET"
expect "dump marks" "A title␀Sysop #1 @1␍␊" "$work/out"
expect "dump marks" "Thu Dec 24 2026␍␊" "$work/out"
grep -qx "Body" "$work/out" || fail "dump marks: the body's line end is marked too"
# JSON strings: control codes escaped as a JSON library escapes them, CP437 as UTF-8,
# DEL as its PC glyph like the text outputs (no raw control byte in any output).
{ mail 'q\x01\x22\x5c\x09\x0d\x0a\xe1\xb0\x7f'; } >"$work/net/P9.NET"
status "dump json escapes" 0 "$bin" dump --json "$work/net/P9.NET"
expect "dump json escapes" '"text":"q\u0001\"\\\t\r\nß░⌂"' "$work/out"
grep -q $'\x7f' "$work/out" && fail "dump json: a raw DEL byte in the output"

# 4b. A subtype of control bytes reaches the terminal as glyphs in scan's listing.
{ header 2 1 1 1 26 0 0 12; printf '\x1b]0;X\x07\x00hello'; } >"$work/net/P5.NET"
status "scan glyphs" 0 "$bin" scan --dry-run "$work/net/P5.NET"
expect "scan glyphs" "Post By Name [SubType ←]0;X•]" "$work/out"
grep -q $'\x1b' "$work/out" && fail "scan glyphs: an escape byte reached the listing"

# 4c. A header recovery replaces may hold any length: a deleted one near 2^31 with a
# list is reported as a placeholder, not a fold (its sum overflowed 32 bits).
{ header 0 0 1 1 65535 0 5 2147483645; printf '0123456789'; mail 'after'; } >"$work/net/P6.NET"
status "check huge deleted" 1 "$bin" check "$work/net/P6.NET"
expect "check huge deleted" "would write the header at byte 1 (deleted placeholder of 10 text bytes)" \
  "$work/out"

# 5. rewrite --delete: exactly the kept items remain; a bad range changes nothing.
status "rewrite bad range" 2 "$bin" rewrite "$work/net/P1.NET" --delete 2-9
one_line_error "rewrite bad range"
status "rewrite bad text" 2 "$bin" rewrite "$work/net/P1.NET" --delete 2-x
one_line_error "rewrite bad text"
same "rewrite refused" "$work/net/P1.NET" "$work/clean"
status "rewrite" 0 "$bin" rewrite "$work/net/P1.NET" --delete 2
expect "rewrite" "kept 2 items, dropped 1: 2" "$work/out"
cat "$work/item1" "$work/item3" >"$work/want"
same "rewrite" "$work/net/P1.NET" "$work/want"
[ -e "$work/net/____TEMP.TRV" ] && fail "rewrite left its work file"
no_leftovers "rewrite"

# 6. Bad arguments and a locked packet: one line, non-zero, nothing changed.
for args in "scan" "scan --bogus $work/net/P1.NET" "show $work/net/P1.NET x" \
    "scan --node 70000 $work/net/P1.NET"; do
  # shellcheck disable=SC2086
  "$bin" $args >/dev/null 2>"$work/err" && fail "'$args' succeeded"
  one_line_error "'$args'"
done
cp "$work/net/P1.NET" "$work/before"
# The holder execs into sleep with the locked descriptor, so killing it frees the lock.
(exec 9<"$work/net/P1.NET" && flock -x 9 && exec sleep 60) </dev/null >/dev/null 2>&1 &
lockpid=$!
for _ in $(seq 50); do
  flock -n -s "$work/net/P1.NET" true 2>/dev/null || break
  sleep 0.1
done
status "rewrite locked" 1 "$bin" rewrite "$work/net/P1.NET"
expect "rewrite locked" "TIMEOUT - Unable to open" "$work/err"
one_line_error "rewrite locked"
# Reading commands take no lock, so a board program holding the packet never delays them.
status "dump locked" 0 "$bin" dump "$work/net/P1.NET"
grep -qF "Tries" "$work/err" && fail "dump locked: waited for the lock"
kill "$lockpid" 2>/dev/null
wait "$lockpid" 2>/dev/null
lockpid=
same "rewrite locked" "$work/net/P1.NET" "$work/before"

# 7. Made while the scan reads: junk too short for a placeholder after the first item
# makes recovery delete it, so it is matched and dumped as the deleted item it becomes.
{ cat "$work/item1"; printf 'JUNK'; cat "$work/item3"; } >"$work/net/P5.NET"
status "search, not mail" 0 "$bin" search --main-type 2 --json "$work/net/P5.NET"
python3 -c 'import json, sys; assert [i["number"] for i in json.load(open(sys.argv[1]))["items"]] == [2]' \
  "$work/out" || fail "search, not mail: the deleted item is listed as mail"
status "dump --json-lines, taken in" 0 "$bin" dump --json-lines "$work/net/P5.NET"
python3 -c 'import json, sys; i = [json.loads(l) for l in open(sys.argv[1])]; assert len(i) == 2 and i[0]["deleted"] and i[0]["text"].endswith("JUNK")' \
  "$work/out" || fail "dump --json-lines, taken in: not as recovery leaves it"

batch_done "pkt e2e"
