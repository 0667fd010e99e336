#!/usr/bin/env bash
# Ending signals from outside while a packet is loaded: SIGTERM, SIGHUP and SIGQUIT end
# torva the normal way (final screen, terminal back on the normal screen, exit 0) and
# leave no index file, nor, with SIGINT too, the work file of an extraction's dialog; a closed terminal window (the pane killed, a real hang-up) does
# the same without anyone to see it; a crash signal restores the terminal and unlinks
# the index before it ends the program.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs
tmux_setup signals
export LANG=C.UTF-8 LC_ALL=C.UTF-8
ulimit -c 0  # the crash signals below leave no core file; tmux and its panes inherit this

# A board of its own, torva started in it with the first packet loaded.
loaded() {
  local session=$1 dir=$work/$1
  "$pkt" demo-board "$dir" >/dev/null
  : >"$dir/TORVA.INI"  # no first-run notice to wait through
  local after_exit="stty -a | grep -q ' icanon ' && echo SANE; "
  start_torva "$session" "$dir"
  wait_for "$session" "W W I V   N E T W O R K"
  tm send-keys -t "$session" x
  wait_for "$session" "Use cursor pad keys to select packet"
  tm send-keys -t "$session" Enter
  wait_for "$session" "Use cursor keys to step through packet"
  [ -n "$(find "$dir" -iname '*.TRV')" ] || fail "$session" "no index file while loaded"
}

torva_pid() { pgrep -P "$(tm display -p -t "$1" '#{pane_pid}')" -x torva; }

no_work_files() {
  local left
  left=$(find "$work/$1" -iname '*.TRV' ! -iname 'ERRLOG.TRV')
  [ -z "$left" ] || fail "$1" "left behind: $left"
}

for sig in TERM HUP QUIT; do
  s=sig$sig
  loaded "$s"
  kill -"$sig" "$(torva_pid "$s")"
  wait_for "$s" "EXIT=0"
  capture "$s" | grep -qF "│ TORVA 2.00ß" || fail "$s" "no final screen"
  [ "$(tm display -p -t "$s" '#{alternate_on}')" = 0 ] || fail "$s" "still on the alternate screen"
  wait_for "$s" "SANE"
  no_work_files "$s"
done

# Every polite ending during the extraction dialog, its work file made: none is left.
for sig in INT TERM HUP QUIT; do
  s=extr$sig
  loaded "$s"
  tm send-keys -t "$s" M-e
  wait_for "$s" "Extract to: [G]files Dir"
  tm send-keys -t "$s" g
  wait_for "$s" "Write To Filename: "
  tm send-keys -t "$s" OUT.TXT Enter
  wait_for "$s" "Include message header? [y/n]"
  [ -n "$(find "$work/$s" -name '____EXTR-*')" ] || fail "$s" "no work file during the dialog"
  kill -"$sig" "$(torva_pid "$s")"
  wait_for "$s" "EXIT=0"
  left=$(find "$work/$s" -name '____EXTR-*' -o -name OUT.TXT)
  [ -z "$left" ] || fail "$s" "left behind: $left"
  no_work_files "$s"
done

# A crash: the terminal is restored and the index unlinked before the signal ends it.
loaded crash
kill -SEGV "$(torva_pid crash)"
wait_for crash "EXIT=139"
[ "$(tm display -p -t crash '#{alternate_on}')" = 0 ] || fail crash "still on the alternate screen"
wait_for crash "SANE"
no_work_files crash

# The terminal goes away under it.
loaded gone
pid=$(torva_pid gone)
tm kill-session -t gone
for ((i = 0; i < 100; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null && { echo "FAIL [gone]: torva still runs after the hang-up"; exit 1; }
left=$(find "$work/gone" -iname '*.TRV' ! -iname 'ERRLOG.TRV')
[ -z "$left" ] || { echo "FAIL [gone]: left behind: $left"; exit 1; }
echo "signals e2e: all passed"
