#!/usr/bin/env bash
# torva-pkt on the packets WWIV 5.9 wrote (tests/data/wwiv5) and on a generated 1 MB mail:
# the board's kind, found beside the packet or set by TORVA_BOARD_KIND, picks the rules;
# on a WWIV 5 board the long mail is shown, found, extracted and kept whole, and the
# analysis mail to system 0 survives a rewrite.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/batch_lib.sh"
batch_setup
# The board as WWIV 5.9 left it, writable, with the mixed packet in a network directory.
wwiv5_board
cp "$data/packets/wwiv_mix.net" "$work/board/testnet/wwiv_mix.net"
mkdir -p "$work/loose"
cp "$data/packets/wwiv_mix.net" "$work/loose/wwiv_mix.net"

# WWIV 5's net update (method 0) is damage on a DOS board, and valid on a WWIV 5 board.
status "check, no board around it" 1 "$bin" check "$work/loose/wwiv_mix.net"
expect "check, no board around it" "Invalid method" "$work/out"
status "check, TORVA_BOARD_KIND=WWIV5" 0 env TORVA_BOARD_KIND=WWIV5 "$bin" check "$work/loose/wwiv_mix.net"
expect "check, TORVA_BOARD_KIND=WWIV5" "clean, 22 items" "$work/out"
status "check on the WWIV 5 board" 0 "$bin" check "$work/board/testnet/wwiv_mix.net"
status "check, TORVA_BOARD_KIND=DOS" 1 env TORVA_BOARD_KIND=DOS "$bin" check "$work/board/testnet/wwiv_mix.net"
status "bad TORVA_BOARD_KIND" 2 env TORVA_BOARD_KIND=DOS5 "$bin" check "$work/loose/wwiv_mix.net" \
  "$work/board/testnet/wwiv_mix.net"
expect "bad TORVA_BOARD_KIND" "TORVA_BOARD_KIND must be AUTO, DOS or WWIV5" "$work/err"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "bad TORVA_BOARD_KIND: told $(wc -l <"$work/err") times"

# The board's BOARD_KIND setting names the kind for its packets as it does for the viewer
# and the board commands; TORVA_BOARD_KIND still wins over it.
printf '[TORVA]\r\nBOARD_KIND = DOS\r\n' >"$work/board/TORVA.INI"
status "check, BOARD_KIND = DOS on the WWIV 5 board" 1 "$bin" check "$work/board/testnet/wwiv_mix.net"
expect "check, BOARD_KIND = DOS on the WWIV 5 board" "Invalid method" "$work/out"
status "check, TORVA_BOARD_KIND=WWIV5 over BOARD_KIND = DOS" 0 \
  env TORVA_BOARD_KIND=WWIV5 "$bin" check "$work/board/testnet/wwiv_mix.net"
status "check, TORVA_BOARD_KIND=AUTO over BOARD_KIND = DOS" 0 \
  env TORVA_BOARD_KIND=AUTO "$bin" check "$work/board/testnet/wwiv_mix.net"
rm "$work/board/TORVA.INI"
# The board's files are found as its path mapping finds them: in any case, and a
# directory of the name is none.
mkdir -p "$work/upper/net" "$work/dirboard/net/config.json"
cp "$work/board/config.json" "$work/upper/CONFIG.JSON"
cp "$data/packets/wwiv_mix.net" "$work/upper/net/mix.net"
cp "$data/packets/wwiv_mix.net" "$work/dirboard/net/mix.net"
status "check, CONFIG.JSON in upper case" 0 "$bin" check "$work/upper/net/mix.net"
status "check, a directory named config.json" 1 "$bin" check "$work/dirboard/net/mix.net"
"$bin" demo-board "$work/dos" >/dev/null 2>&1 || fail "demo-board exited $?"
cp "$data/packets/wwiv_mix.net" "$work/dos/WWIVNET/MIX.NET"
status "check on a DOS board" 1 "$bin" check "$work/dos/WWIVNET/MIX.NET"
printf '[TORVA]\r\nBOARD_KIND = WWIV5\r\n' >"$work/dos/TORVA.INI"
status "check, BOARD_KIND = WWIV5 on a DOS board" 0 "$bin" check "$work/dos/WWIVNET/MIX.NET"
status "show, BOARD_KIND = WWIV5 on a DOS board" 0 "$bin" show --json "$work/dos/WWIVNET/MIX.NET" 1
rm "$work/dos/WWIVNET/MIX.NET"

# The analysis mail to system 0 is kept by a rewrite.
before=$(cksum <"$work/board/icenet/local.net")
status "rewrite local.net" 0 "$bin" rewrite "$work/board/icenet/local.net"
expect "rewrite local.net" "kept 1 item, dropped 0" "$work/out"
[ "$(cksum <"$work/board/icenet/local.net")" = "$before" ] || fail "rewrite changed local.net"

# Mail to system 0 from a user (by name from #5 @2) is this system's on a WWIV 5 board:
# clean for check and kept whole by a rewrite; a DOS board still calls it damaged.
cp "$data/packets/sys0.net" "$work/board/testnet/sys0.net"
status "check sys0.net" 0 "$bin" check "$work/board/testnet/sys0.net"
expect "check sys0.net" "clean, 4 items" "$work/out"
status "check sys0.net on a DOS board" 1 env TORVA_BOARD_KIND=DOS "$bin" check "$work/board/testnet/sys0.net"
expect "check sys0.net on a DOS board" "Invalid ToSys" "$work/out"
status "rewrite sys0.net" 0 "$bin" rewrite "$work/board/testnet/sys0.net"
cmp -s "$work/board/testnet/sys0.net" "$data/packets/sys0.net" || fail "rewrite changed sys0.net"

# The sub line network2 wrote is read by words on a WWIV 5 board.
now=$(date +%s)
{ header 0 0 2 1 26 0 0 31; printf 'GENCHAT\0Title\0Sam #1 @2\r\nDate\r\n'; } >"$work/board/testnet/post.net"
status "sub --json" 0 "$bin" sub --json "$work/board/testnet/post.net" 1
expect "sub --json" '"topic": "General chat"' "$work/out"
expect "sub --json" '"gated": false' "$work/out"
expect "sub --json" '"autoReq": true' "$work/out"
rm "$work/board/testnet/post.net"

# A short mail, then a 1 MiB mail whose last line is "THE END.".
now=$(date +%s)
mail() {  # mail LENGTH: a mail header from 2 to 1, text to follow
  header 1 1 2 1 2 0 0 "$1"
}
long=$((1024 * 1024))
{
  printf 'Long\0Sam #1 @2\r\nFri Dec 25 12:00:00 2026\r\n'
  head -c "$long" /dev/zero | tr '\0' 'x'
} | head -c $((long - 10)) >"$work/text"
printf 'THE END.\r\n' >>"$work/text"
{ mail 5; printf 'short'; mail "$long"; cat "$work/text"; } >"$work/board/testnet/long.net"
packet=$work/board/testnet/long.net

status "check, long mail on a DOS board" 1 env TORVA_BOARD_KIND=DOS "$bin" check "$packet"
expect "check, long mail on a DOS board" "Invalid length" "$work/out"
status "check, long mail" 0 "$bin" check "$packet"
status "show --raw" 0 "$bin" show --raw "$packet" 2
cmp -s "$work/out" "$work/text" || fail "show --raw: not the mail's text byte for byte"
status "search --text at its end" 0 "$bin" search --count --text "the end" "$packet"
[ "$(cat "$work/out")" = "1" ] || fail "search --text: $(cat "$work/out") matches"
status "extract" 0 "$bin" extract "$packet" -o "$work/long.txt" --items 2
expect "extract" "THE END." "$work/long.txt"
[ "$(stat -c %s "$work/long.txt")" -gt $((long - 100)) ] || fail "extract: text cut short"
status "rewrite --delete 1" 0 "$bin" rewrite "$packet" --delete 1
{ mail "$long"; cat "$work/text"; } >"$work/want"
cmp -s "$packet" "$work/want" || fail "rewrite: the long mail did not stay byte for byte"

# WWIV 5's user colour code |#n: show --render draws it as the colour it is on a WWIV 5
# board, and as text on a DOS board.
printf 'Colour\0Sam #1 @2\r\nFri Dec 25 12:00:00 2026\r\n|#1Hello\r\n' >"$work/text"
{ mail "$(stat -c %s "$work/text")"; cat "$work/text"; } >"$work/board/testnet/colour.net"
status "show --render, WWIV 5" 0 "$bin" show --render "$work/board/testnet/colour.net" 1
grep -qF "Hello" "$work/out" || fail "show --render: the text is gone"
grep -qF "|#1" "$work/out" && fail "show --render: |#1 shown as text on a WWIV 5 board"
status "show --render, DOS" 0 env TORVA_BOARD_KIND=DOS "$bin" show --render "$work/board/testnet/colour.net" 1
grep -qF "|#1Hello" "$work/out" || fail "show --render: |#1 is no colour on a DOS board"

batch_done "pkt_wwiv5_items_test"
