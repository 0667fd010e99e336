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
