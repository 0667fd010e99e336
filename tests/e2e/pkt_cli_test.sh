#!/usr/bin/env bash
# torva-pkt as a Unix tool on the demo board: wrong command lines (exit 2, one line that
# names what is wrong), --subtype's blanks, a route through a node with hops 0, quiet
# success without a terminal and --verbose, the JSON shapes (one document, JSON lines),
# an extraction that writes nothing, the manual against --help, its examples, and the
# bash completion; and on a terminal (tmux) a quick success still quiet but the remark
# of the network nodes chose.
set -u
src=${TORVA_SOURCE_DIR:?}
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"  # tm and capture
. "$(dirname "${BASH_SOURCE[0]}")/batch_lib.sh"
server=torva-pkt-cli-$$
batch_setup 'tm kill-server 2>/dev/null'

"$bin" demo-board "$work/board" >/dev/null || fail "demo-board exited $?"
cp -r "$work/board" "$work/examples"  # for the manual's examples, as written
cd "$work/board" || exit 1
p1=WWIVNET/P1.NET

# --- wrong command lines: exit 2 and one line naming what is wrong ----------------------
while IFS='|' read -r args text; do
  # shellcheck disable=SC2086
  "$bin" $args >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" = 2 ] || fail "'$args': exit $code, wanted 2"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "'$args': not one line: $(cat "$work/err")"
  grep -qF -- "$text" "$work/err" || fail "'$args': no '$text' in: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "'$args': wrote to standard output"
done <<'EOF'
|no command given (scan, check,
bogus|torva-pkt: unknown command "bogus"; try torva-pkt --help
--bogus|unknown option "--bogus"; try torva-pkt --help
scan|scan: PACKET is required; try torva-pkt scan --help
scan --bogus x WWIVNET/P1.NET|scan: unknown option "--bogus"; try torva-pkt scan --help
show WWIVNET/P1.NET 1 abc|show: unexpected argument "abc"
show WWIVNET/P1.NET x|show: Could not convert: N = x
search WWIVNET/P1.NET --main-type|search: --main-type: 1 required VALUE missing
nodes --route 0|nodes: --route: Value 0 not in range 1 to 65535
scan --node 70000 WWIVNET/P1.NET|--node
show --raw --json WWIVNET/P1.NET 1|--raw excludes --json
search WWIVNET/P1.NET --json --count --main-type 2|--json excludes --count
scan -q -v WWIVNET/P1.NET|--quiet excludes --verbose
search WWIVNET/P1.NET --main-type 99|--main-type '99': expected
search WWIVNET/P1.NET --subtype a b|unexpected argument "b"
EOF

# --- --subtype: blanks around it go, a blank inside it is refused -----------------------
want=$("$bin" search $p1 --subtype GENCHAT --count)
[ "$want" -ge 1 ] 2>/dev/null || fail "search --subtype GENCHAT: count '$want'"
for value in "GENCHAT " " genchat" "  GENCHAT  "; do
  got=$("$bin" search $p1 --subtype "$value" --count 2>&1)
  [ "$got" = "$want" ] || fail "--subtype '$value': $got, wanted $want"
done
"$bin" search $p1 --subtype "GEN CHAT" >/dev/null 2>"$work/err"
code=$?
[ "$code" = 2 ] || fail "--subtype with an inner blank: exit $code"
grep -qF "a subtype holds no blank" "$work/err" || fail "--subtype inner blank: $(cat "$work/err")"

# --- a route through a node with hops 0 has no route --------------------------------------
# Node 8 of WWIVnet is reached through @1; with its hops set to 0 it has no route.
record=$("$bin" nodes --json | python3 -c \
  'import json,sys; print(next(n["record"] for n in json.load(sys.stdin)["nodes"] if n["number"] == 8))')
python3 - WWIVNET/BBSDATA.NET "$record" <<'EOF'
import sys
path, record = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, "rb").read())
at = (record - 1) * 68 + 62
data[at:at + 2] = b"\0\0"
open(path, "wb").write(data)
EOF
"$bin" nodes --route 8 >"$work/out" 2>"$work/err"
code=$?
[ "$code" = 3 ] || fail "route to a node with hops 0: exit $code, wanted 3"
grep -qF "@8 has no route." "$work/out" || fail "route hops 0: $(cat "$work/out")"
"$bin" nodes --route 8 --json | grep -qF '"end": "no-route"' || fail "route hops 0 --json"

# --- success is quiet without a terminal; --verbose tells the steps ---------------------
cp $p1 "$work/copy.NET"
for args in "board" "board --json" "nodes" "nodes --json" "scan --dry-run $p1" \
  "scan $work/copy.NET" "rewrite $work/copy.NET --delete 2" "dump $p1" "search $p1 --main-type 2"; do
  # shellcheck disable=SC2086
  "$bin" $args >/dev/null 2>"$work/err" || fail "'$args' failed: $(cat "$work/err")"
  [ -s "$work/err" ] && fail "'$args' is not quiet: $(cat "$work/err")"
done
"$bin" scan --verbose --dry-run $p1 >/dev/null 2>"$work/err"
grep -qF "Pre-scanning P1.NET" "$work/err" || fail "scan --verbose: $(cat "$work/err")"
"$bin" rewrite -v "$work/copy.NET" >/dev/null 2>"$work/err"
grep -qF "Rewriting packet copy.NET" "$work/err" || fail "rewrite -v: $(cat "$work/err")"
# A damaged packet's warnings are printed even when quiet, and once.
"$bin" scan --quiet --dry-run WWIVNET/CHECK.NET >/dev/null 2>"$work/err"
grep -qF "Invalid list length" "$work/err" || fail "scan -q hides the warnings"
[ "$(grep -c "Invalid list length" "$work/err")" = 1 ] || fail "a warning said more than once"

# --- JSON: one document, or one object per line ------------------------------------------
"$bin" search $p1 --main-type 2 --subtype " genchat" --json >"$work/out"
python3 - "$work/out" <<'EOF' || fail "search --json is not the one document it should be"
import json, sys
d = json.load(open(sys.argv[1]))
assert list(d) == ["packet", "criteria", "damage", "items"], list(d)
assert d["damage"] == []
assert d["packet"] == "P1.NET"
assert d["criteria"] == {"mainType": "2", "subtype": " genchat", "deleted": False, "all": False}
assert [i["number"] for i in d["items"]] == [1, 2, 5, 8, 10, 11], [i["number"] for i in d["items"]]
EOF
"$bin" search $p1 --main-type 64 --json >"$work/out"
python3 -c 'import json,sys; assert json.load(open(sys.argv[1]))["items"] == []' "$work/out" ||
  fail "search --json without a match"
for args in "search $p1 --main-type 2" "scan --dry-run $p1" "dump $p1"; do
  # shellcheck disable=SC2086
  "$bin" $args --json-lines >"$work/out"
  python3 - "$work/out" <<'EOF' || fail "$args --json-lines: not one object per line"
import json, sys
lines = open(sys.argv[1]).read().splitlines()
assert lines and all(isinstance(json.loads(l), dict) for l in lines)
assert all("number" in json.loads(l) for l in lines)
EOF
done
[ "$("$bin" dump --json-lines $p1 | wc -l)" = 20 ] || fail "dump --json-lines: not 20 lines"

# --- an extraction that writes nothing leaves no file ------------------------------------
"$bin" extract $p1 -o "$work/none.txt" --items 15 >"$work/out" 2>"$work/err"
code=$?
[ "$code" = 1 ] || fail "empty extraction: exit $code, wanted 1"
[ -e "$work/none.txt" ] && fail "empty extraction created its file"
grep -qF "no item matched" "$work/err" || fail "empty extraction: $(cat "$work/err")"
printf 'old\r\n' >"$work/old.txt"
"$bin" extract $p1 -o "$work/old.txt" --force --main-type 64 >/dev/null 2>&1
[ "$(cat "$work/old.txt")" = $'old\r' ] || fail "empty extraction changed the old file"

# --- the manual: every command and option of --help, and examples that run ----------------
page=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$src/man/torva-pkt.1")
commands=$("$bin" --help | awk '/^Subcommands:/ { on = 1; next } on && NF { print $1 }')
[ -n "$commands" ] || fail "no commands in --help"
for command in $commands; do
  grep -qE "^\.B[IR]? \"?$command\b" <<<"$page" || fail "the manual lacks the command $command"
  for option in $("$bin" "$command" --help | grep -oE '(^|[ ,])--?[a-z][a-z0-9-]*' | tr -d ' ,' | sort -u); do
    grep -qE -- "(^|[ \"])$option([ ,\"]|$)" <<<"$page" ||
      fail "the manual lacks $command's option $option"
  done
done
for option in $("$bin" --help | grep -oE '(^|[ ,])--?[a-z][a-z0-9-]*' | tr -d ' ,' | sort -u); do
  grep -qE -- "(^|[ \"])$option([ ,\"]|$)" <<<"$page" || fail "the manual lacks $option"
done
for status in 0 1 2 3 130 141; do
  grep -qE "^\.B $status$" <<<"$page" || fail "the manual lacks exit status $status"
done
sed -n '/^\.SH EXAMPLES/,/^\.SH/p' <<<"$page" | sed -n '/^\.EX/,/^\.EE/p' | grep '^torva-pkt ' |
  while read -r _ args; do
    # shellcheck disable=SC2086
    (cd "$work/examples" && "$bin" $args >"$work/out" 2>"$work/err")
    code=$?
    case $args in
      "check -q --board .") [ "$code" = 2 ] && ! grep -q clean "$work/out" &&
        [ "$(wc -l <"$work/err")" = 1 ] || fail "example '$args': exit $code" ;;
      check*) [ "$code" = 2 ] && [ "$(wc -l <"$work/out")" = 1 ] &&
        [ "$(wc -l <"$work/err")" = 2 ] || fail "example '$args': exit $code" ;;
      *) [ "$code" = 0 ] || fail "example '$args': exit $code ($(cat "$work/err"))" ;;
    esac
  done

# --- bash completion -------------------------------------------------------------------------
completion=$src/data/bash-completion/torva-pkt
complete_words() {  # complete_words WORD...: what the completion offers for the last word
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _torva_pkt
           printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$bin" "$@"
}
[ "$(complete_words sc)" = scan ] || fail "completion of 'sc': $(complete_words sc)"
[ "$(complete_words de)" = demo-board ] || fail "completion of 'de'"
[ "$(complete_words scan --dr)" = --dry-run ] || fail "completion of 'scan --dr'"
[ "$(complete_words search $p1 --json-)" = --json-lines ] || fail "completion of 'search --json-'"
# On a board only its packets (no node list, nor P3.NET, too short to be one); elsewhere *.NET.
got=$(complete_words check WWIVNET/ | sort | tr '\n' ' ')
[ "$got" = "WWIVNET/CHECK.NET WWIVNET/DEAD.NET WWIVNET/LOCAL.NET WWIVNET/P1.NET WWIVNET/P2.NET WWIVNET/S12.NET " ] ||
  fail "completion of packets: $got"
got=$(cd WWIVNET && complete_words check "" | sort | tr '\n' ' ')
[ "$got" = "CHECK.NET DEAD.NET LOCAL.NET P1.NET P2.NET S12.NET " ] ||
  fail "completion of packets in a network directory: $got"
mkdir -p "$work/loose" && cp WWIVNET/BBSDATA.NET WWIVNET/P1.NET "$work/loose/"
got=$(cd "$work/loose" && complete_words check "" | sort | tr '\n' ' ')
[ "$got" = "BBSDATA.NET P1.NET " ] || fail "completion of packets outside a board: $got"
got=$(complete_words extract $p1 --network "" | tr '\n' ' ')
[ "$got" = "WWIVnet IceNET GWARnet " ] || fail "completion of --network names: $got"
got=$(complete_words nodes --network "" | tr '\n' ' ')
[ "$got" = "1 2 3 " ] || fail "completion of --network numbers: $got"
# A WWIV 5 board lists its FTN network with a line about its files: only networks are offered.
"$bin" demo-board --wwiv5 "$work/w5" >/dev/null
got=$(cd "$work/w5" && complete_words extract x.net --network "" | tr '\n' ' ')
[ "$got" = "WWIVnet IceNET GWARnet FidoNet " ] || fail "completion of --network names on WWIV 5: $got"

# --- on a terminal: no progress for quick work, remarks for a person -------------------------
tm new-session -d -s t -x 100 -y 10 -c "$work/examples" \
  "$bin scan --dry-run $p1 >/dev/null; $bin nodes >/dev/null; echo DONE=\$?; sleep 60"
for ((i = 0; i < 100; i++)); do capture t | grep -qF "DONE=" && break; sleep 0.05; done
screen=$(capture t)
grep -qF "DONE=0" <<<"$screen" || fail "terminal run: $screen"
grep -qF "Network 1 (WWIVnet), the first of the board's 3" <<<"$screen" ||
  fail "nodes on a terminal does not say which network: $screen"
[ "$(grep -c . <<<"$screen")" = 2 ] || fail "a quick success on a terminal is not quiet: $screen"

batch_done "torva-pkt cli e2e"
