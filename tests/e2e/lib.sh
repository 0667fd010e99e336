# Helpers of the e2e scripts that drive a program in tmux; sourced, not run.

# tmux_setup NAME: a tmux server of this run's own and a scratch directory $work, both
# gone when the script exits.
tmux_setup() {
  server=torva-$1-$$
  work=$(mktemp -d)
  trap tmux_cleanup EXIT
}

tmux_cleanup() {
  tmux -L "$server" kill-server 2>/dev/null || true
  rm -rf "$work"
}

tm() { tmux -L "$server" -f /dev/null "$@"; }
# capture SESSION [capture-pane options]: the text of the pane.
capture() { tm capture-pane -p -t "$1" "${@:2}"; }

fail() {
  echo "FAIL [$1]: $2"
  echo "--- screen of $1:"
  capture "$1" 2>/dev/null || true
  exit 1
}

# Polls the pane until the fixed text appears (tries in twentieths of a second).
wait_for() {
  local session=$1 text=$2 tries=${3:-200}
  for ((i = 0; i < tries; i++)); do
    capture "$session" | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "$session" "did not show: $text"
}

# need_programs: $torva and $pkt from TORVA_BIN_DIR; ends the script when they are not built.
need_programs() {
  bin=${TORVA_BIN_DIR:?}
  torva=$bin/torva
  pkt=$bin/torva-pkt
  [ -x "$torva" ] && [ -x "$pkt" ] || { echo "torva or torva-pkt not built in $bin"; exit 1; }
}

# row SESSION N: screen row n of the pane.
row() { capture "$1" | sed -n "$2p"; }

# Polls until screen row n shows the text.
wait_row() {
  local session=$1 n=$2 text=$3
  for ((i = 0; i < 200; i++)); do
    row "$session" "$n" | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "$session" "row $n did not show: $text"
}

# Sends keys, then waits for what they should bring.
send() {
  local session=$1 text=$2
  shift 2
  tm send-keys -t "$session" "$@"
  wait_for "$session" "$text"
}

# Waits until the text is gone from the screen.
wait_gone() {
  local session=$1 text=$2
  for ((i = 0; i < 200; i++)); do
    capture "$session" | grep -qF -- "$text" || return 0
    sleep 0.05
  done
  fail "$session" "still showed: $text"
}
