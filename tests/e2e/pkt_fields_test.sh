#!/usr/bin/env bash
# The fields a script reads, on every item of the packet WWIV 5.9 wrote, against WWIV's
# own reading of it (wwiv_mix.read.jsonl): title, author, dateLine, recipient and subtype
# as separate fields, dateText with its offset, ageHours; and the criteria a script
# passes: users up to 65535 (network3 writes mail from user 65535), --size to the board
# kind's limit, --network by name or number.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/batch_lib.sh"
batch_setup
wwiv5_board
mix=$work/board/testnet/wwiv_mix.net
cp "$data/packets/wwiv_mix.net" "$mix"

for tz in UTC Europe/Berlin America/St_Johns; do
  TZ=$tz "$bin" dump --json "$mix" >"$work/out" 2>"$work/err" || fail "dump --json ($tz): $(cat "$work/err")"
  TZ=$tz python3 - "$work/out" "$data/packets/wwiv_mix.read.jsonl" <<'EOF' || fail "dump --json fields ($tz)"
import datetime, json, sys, time
items = json.load(open(sys.argv[1]))["items"]
wwiv = [json.loads(l) for l in open(sys.argv[2]) if '"n"' in l]
assert len(items) == len(wwiv) == 22, (len(items), len(wwiv))
now = time.time()
for i, w in zip(items, wwiv):
    n = w["n"]
    for ours, theirs in [("mainType", "main_type"), ("minorType", "minor_type"), ("fromUser", "fromuser"),
                         ("fromSystem", "fromsys"), ("toUser", "touser"), ("length", "length")]:
        assert i[ours] == w[theirs], (n, ours, i[ours], w[theirs])
    # dateText is the item's instant with the machine's offset then.
    when = datetime.datetime.fromisoformat(i["dateText"])
    assert when.utcoffset() is not None and when.timestamp() == w["daten"], (n, i["dateText"])
    assert abs(i["ageHours"] - (now - w["daten"]) / 3600) <= 1, (n, i["ageHours"])
    assert i["age"] == (i["ageHours"] if i["ageHours"] <= 999 else 65535), (n, i["age"])
    text = bytes.fromhex(w["text_hex"])
    main = w["main_type"]
    head = {}
    if main in (2, 3, 5, 7, 26):
        rest = text
        if main == 26:
            sub, rest = rest.split(b"\0", 1)
            head["subtype"] = sub.decode("cp437")
        if main in (3, 5):
            head["subtype"] = str(w["minor_type"])
        if main == 7:
            to, rest = rest.split(b"\0", 1)
            head["recipient"] = to.decode("cp437")
        title, rest = rest.split(b"\0", 1)
        author, date, _ = rest.split(b"\r\n", 2)
        head.update(title=title.decode("cp437"), author=author.decode("cp437"),
                    dateLine=date.decode("cp437"))
    for key in ("subtype", "recipient", "title", "author", "dateLine"):
        assert i.get(key, "absent") == head.get(key, "absent"), (n, key, i.get(key), head.get(key))
EOF
done
# The same fields in scan --json-lines and search --json.
"$bin" scan --dry-run --json-lines "$mix" | sed -n 2p >"$work/out"
expect "scan --json-lines" '"recipient":"SYSOP","title":"Mail by name","author":"ICE QUEEN #3 @3"' \
  "$work/out"

# A text without its NULs has no head: its fields are null, its text is not copied.
now=$(date +%s)
{ header 1 1 2 5 2 0 0 14; printf 'no head at all'; } >"$work/board/testnet/nohead.net"
"$bin" dump --json-lines "$work/board/testnet/nohead.net" >"$work/out" 2>/dev/null
expect "no head" '"title":null,"author":null,"dateLine":null,"text":"no head at all"}' "$work/out"

# --- criteria --------------------------------------------------------------------------
status "--from 65535" 0 "$bin" search --from 65535@0 --count "$mix"
[ "$(cat "$work/out")" = 1 ] || fail "--from 65535@0: $(cat "$work/out") items, wanted item 16"
"$bin" search --from 65535@0 --json-lines "$mix" | grep -qF '"number":16,' || fail "--from 65535@0: not item 16"
status "--from 65536" 2 "$bin" search --from 65536@0 "$mix"
expect "--from 65536" "user 0..65535" "$work/err"
# The 30 KB mail and nothing longer; above 32767 only where the kind holds such texts.
status "--size on WWIV 5" 1 "$bin" search --size '>40000' "$mix"
status "--size on WWIV 5, long" 0 "$bin" search --size '>30000' --count "$mix"
[ "$(cat "$work/out")" = 1 ] || fail "--size >30000: $(cat "$work/out") items"
status "--size on DOS" 2 env TORVA_BOARD_KIND=DOS "$bin" search --size '>40000' "$mix"
expect "--size on DOS" "0..32767 bytes" "$work/err"

# --network by name or number, nodes and extract alike.
"$bin" nodes --board "$work/board" --network icenet --json >"$work/by-name" 2>/dev/null ||
  fail "nodes --network icenet"
"$bin" nodes --board "$work/board" --network 2 --json >"$work/by-number" 2>/dev/null ||
  fail "nodes --network 2"
same "nodes --network" "$work/by-name" "$work/by-number"
status "nodes --network unknown" 1 "$bin" nodes --board "$work/board" --network nonet
expect "nodes --network unknown" 'the board has no network "nonet" (testnet, icenet)' "$work/err"
status "extract --network 1" 0 "$bin" extract "$mix" -o "$work/posts.txt" --header --items 3 --network 1
grep -qaF "testnet" "$work/posts.txt" || fail "extract --network 1: no network name in the Post row"
status "extract --network 9" 2 "$bin" extract "$mix" -o "$work/none.txt" --network 9
[ "$(wc -l <"$work/err")" = 1 ] || fail "extract --network 9: not one line: $(cat "$work/err")"
[ -e "$work/none.txt" ] && fail "extract --network 9: wrote the file"

batch_done pkt_fields_test
