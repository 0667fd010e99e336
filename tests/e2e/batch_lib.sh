# Helpers of the e2e scripts that run torva-pkt as a batch tool; sourced, not run.  Each
# check that fails is counted and the script goes on; batch_done ends it.

# batch_setup [COMMAND]: $bin (torva-pkt), a scratch directory $work with TMPDIR inside it
# (a command's private directories must not outlive it), both gone when the script exits
# (after COMMAND, when given, has run), and no failures yet.
batch_setup() {
  bin=${TORVA_BIN_DIR:?}/torva-pkt
  work=$(mktemp -d)
  export TMPDIR="$work/tmp"
  mkdir -p "$TMPDIR"
  batch_exit=${1:-}
  # Only the script itself cleans up: a background child killed before it could exec its
  # command (a kill test's signal landing early) runs this trap too.
  trap '[ "$BASHPID" = "$$" ] || exit; eval "$batch_exit"; rm -rf "$work"' EXIT
  failures=0
}

# wwiv5_board: the board WWIV 5.9 left (tests/data/wwiv5/board), writable, as $board, and
# $data the folder of WWIV 5's test files.
wwiv5_board() {
  data=${TORVA_SOURCE_DIR:?}/tests/data/wwiv5
  board=$work/board
  cp -r "$data/board" "$board"
  chmod -R u+w "$board"
}

# batch_done NAME: "NAME: all passed" and exit 0, or exit 1 after failures.
batch_done() {
  [ "$failures" -eq 0 ] || exit 1
  echo "$1: all passed"
  exit 0
}

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() {  # expect WHAT TEXT FILE
  grep -qF -- "$2" "$3" || fail "$1: no '$2' in $(basename "$3")"
}
refuse() {  # refuse WHAT TEXT FILE
  if grep -qF -- "$2" "$3"; then fail "$1: unexpected '$2' in $(basename "$3")"; fi
}
status() {  # status WHAT WANTED COMMAND...: runs the command, checks its exit status
  local what=$1 want=$2
  shift 2
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" -eq "$want" ] || fail "$what: exit $got, wanted $want ($(head -c 200 "$work/err"))"
}
same() {  # same WHAT FILE1 FILE2
  cmp -s "$2" "$3" || fail "$1: $(basename "$2") differs from $(basename "$3")"
}

# le BYTES VALUE: the value little-endian, as printf '%b' escapes.
le() {
  local i s=""
  for ((i = 0; i < $1; i++)); do s+=$(printf '\\x%02x' $((($2 >> (8 * i)) & 255))); done
  printf '%s' "$s"
}
# header TOSYS TOUSER FROMSYS FROMUSER MAIN MINOR LISTLEN LENGTH: an item header dated $now.
header() {
  local s=""
  for v in "$1" "$2" "$3" "$4" "$5" "$6" "$7"; do s+=$(le 2 "$v"); done
  s+=$(le 4 "$now")$(le 4 "$8")$(le 2 0)
  printf '%b' "$s"
}
