# Helpers of the e2e scripts that drive a program in tmux; sourced, not run.

# tmux_setup NAME: a tmux server of this run's own and a scratch directory $work, both
# gone when the script exits.
tmux_setup() {
  server=torva-$1-$$
  work=$(mktemp -d)
  trap tmux_cleanup EXIT
}

tmux_cleanup() {
  # Only the script itself: a background child killed before it could exec runs it too.
  [ "$BASHPID" = "$$" ] || return 0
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

# The place of a network's packet on the board in $work/board in the picker, which lists them in torva-pkt board's order.
place() {
  "$pkt" board "$work/board" 2>/dev/null | sed -n '/^Packets/,$p' | tail -n +2 |
    grep -n -E "^ +$1 +$2 " | cut -d: -f1
}

# start_torva SESSION DIR [VAR=value ...] [OPTION ...]: $torva in an 80 x 25 window of its
# own, started in DIR with the sound off; the pane then shows "EXIT=n", after it whatever
# the commands in $after_exit print (each ending in "; "), and stays open.
start_torva() {
  local session=$1 dir=$2 env=TORVA_SOUND=none
  shift 2
  while [ $# -gt 0 ] && [[ $1 == [A-Z]*=* ]]; do
    env+=" $1"
    shift
  done
  tm new-session -d -s "$session" -x 80 -y 25 -c "$dir" \
    "$env $torva $* ; echo EXIT=\$?; ${after_exit:-}sleep 600"
}

# Starts torva on the board and opens the packet $3 of network $2.
open_packet() {
  local session=$1 n
  n=$(place "$2" "$3")
  [ -n "$n" ] || { echo "FAIL: no packet $3 of $2 on the demo board"; exit 1; }
  start_torva "$session" "$work/board"
  wait_for "$session" "W W I V   N E T W O R K"
  send "$session" "Use cursor pad keys to select packet" x
  for ((i = 1; i < n; i++)); do tm send-keys -t "$session" Down; done
  tm send-keys -t "$session" Enter
  wait_for "$session" "Use cursor keys to step through packet"
}
