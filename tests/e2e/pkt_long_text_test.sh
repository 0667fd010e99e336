#!/usr/bin/env bash
# torva-pkt's outputs of texts longer than the pieces they are read and written in, on a
# WWIV 5 board (where a text may have any length): dump, dump --json and --json-lines
# give every byte once, a line end that spans two pieces as one, a message's head marked
# however far it reaches; show gives the text in each of its forms; a long item that
# recovery then takes in with the junk after it is dumped as recovery leaves it.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/batch_lib.sh"
batch_setup
export TORVA_BOARD_KIND=WWIV5
now=$(date +%s)
mkdir -p "$work/net"

# item MAIN LENGTH-FILE: a header from 1 to 2 for the text in the file, then the text.
item() {
  header 2 1 1 1 "$1" 0 0 "$(wc -c <"$2")"
  cat "$2"
}
# Texts around the 256 KiB pieces: a CR LF whose CR is the last byte of the body's first
# piece, and a head whose author line runs past the first piece.
python3 - "$work" <<'EOF'
import sys
work = sys.argv[1]
piece = 256 << 10
head = b"A long letter\0Sysop #1 @1\r\nSat Dec 25 12:00:00 2026\r\n"
body = bytearray(b"x" * (3 * piece))
for at in range(100, len(body) - 2, 999):
    body[at:at + 2] = b"\r\n"
body[piece - 2:piece + 2] = b"x\r\nx"
open(f"{work}/text1", "wb").write(head + bytes(body))
open(f"{work}/text2", "wb").write(b"Title\0" + b"a" * (piece + 10) + b"\r\ndate\r\nbody\r\n")
open(f"{work}/text3", "wb").write(b"short one\0Sysop #2 @1\r\ntoday\r\nhi\r\n")
EOF
{ item 2 "$work/text1"; item 2 "$work/text2"; item 2 "$work/text3"; } >"$work/net/P1.NET"

# The text as dump shows it: the head's separators as marks, each line end a newline.
python3 - "$work" <<'EOF'
import sys
work = sys.argv[1]
def shown(text):
    nul = text.index(b"\0")
    author = text.index(b"\r\n", nul) + 2
    head_end = text.index(b"\r\n", author) + 2
    head = text[:head_end].replace(b"\0", "␀".encode()).replace(b"\r\n", "␍␊\n".encode())
    return head + text[head_end:].replace(b"\r\n", b"\n") + b"\n"
for n in (1, 2):
    open(f"{work}/shown{n}", "wb").write(shown(open(f"{work}/text{n}", "rb").read()))
EOF

# 1. dump: the whole text of each long item, its length first.
status "dump" 0 "$bin" dump "$work/net/P1.NET"
for n in 1 2; do
  size=$(wc -c <"$work/text$n")
  expect "dump item $n" "--- text ($size bytes) ---" "$work/out"
  sed -n "/^=== item $n of 3 ===/,/^=== item $((n + 1)) of 3 ===/p" "$work/out" |
    sed '1,/^--- text/d;/^=== item/d' >"$work/got$n"
  same "dump item $n" "$work/got$n" "$work/shown$n"
done

# 2. dump --json and --json-lines: each text byte for byte, the same objects either way.
status "dump --json" 0 "$bin" dump --json "$work/net/P1.NET"
mv "$work/out" "$work/json"
status "dump --json-lines" 0 "$bin" dump --json-lines "$work/net/P1.NET"
python3 - "$work" <<'EOF' || fail "dump --json: texts or objects not as in the packet"
import json, sys
work = sys.argv[1]
doc = json.load(open(f"{work}/json"))
lines = [json.loads(l) for l in open(f"{work}/out")]
assert doc["items"] == lines, "--json and --json-lines differ"
for n in (1, 2, 3):
    assert doc["items"][n - 1]["text"].encode() == open(f"{work}/text{n}", "rb").read(), n
EOF

# 3. show: --raw gives the bytes, --json the text, the plain form the glyphs without
# colour codes, a long text with codes in it too.
python3 -c 'import sys; open(sys.argv[1], "wb").write(b"\x033red\x030 " * 40000 + b"end")' \
  "$work/text4"
{ item 2 "$work/text1"; item 2 "$work/text4"; } >"$work/net/P3.NET"
status "show --raw" 0 "$bin" show --raw "$work/net/P3.NET" 1
same "show --raw" "$work/out" "$work/text1"
status "show --json" 0 "$bin" show --json "$work/net/P3.NET" 1
python3 -c 'import json, sys; assert json.load(open(sys.argv[1]))["text"].encode() == open(sys.argv[2], "rb").read()' \
  "$work/out" "$work/text1" || fail "show --json: the text is not the item's"
status "show" 0 "$bin" show "$work/net/P3.NET" 1
python3 -c 'import sys; t = open(sys.argv[2], "rb").read(); assert open(sys.argv[1], "rb").read() == t.replace(b"\0", b" ").replace(b"\r\n", b"\n") + b"\n"' \
  "$work/out" "$work/text1" || fail "show: not the text's glyphs"
status "show, colour codes" 0 "$bin" show "$work/net/P3.NET" 2
python3 -c 'import sys; assert open(sys.argv[1], "rb").read() == b"red " * 40000 + b"end\n"' \
  "$work/out" || fail "show: colour codes of a long text not taken out"

# 4. Junk too short for a placeholder after a long item: recovery makes the item and
# the junk one deleted item, and that is what the dump gives.
{ item 2 "$work/text1"; printf 'JUNKJUNK'; item 2 "$work/text3"; } >"$work/net/P2.NET"
status "dump --json, taken in" 0 "$bin" dump --json "$work/net/P2.NET"
python3 - "$work" <<'EOF' || fail "dump --json: the long item is not as recovery leaves it"
import json, sys
work = sys.argv[1]
items = json.load(open(f"{work}/out"))["items"]
text1 = open(f"{work}/text1", "rb").read()
assert len(items) == 2, len(items)
assert items[0]["deleted"] and items[0]["length"] == len(text1) + 8, items[0]["length"]
assert items[0]["text"].endswith("JUNKJUNK") and items[1]["text"].startswith("short one")
EOF
status "dump, taken in" 0 "$bin" dump "$work/net/P2.NET"
expect "dump, taken in" "--- text ($(($(wc -c <"$work/text1") + 8)) bytes) ---" "$work/out"
expect "dump, taken in" "=== item 2 of 2 ===" "$work/out"

batch_done pkt_long_text_test
