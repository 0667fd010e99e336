#!/usr/bin/env bash
# Run as root on a board directory that the board's own account may write, names that
# account planted make TORVA write nothing outside the board's files: a link named
# TORVA.INI (to no file, or to a private file of root's), a link named ERRLOG.TRV with
# /LOG, a link to no file as an extraction target, a packet that is the board account's
# link to a file of root's.  Each leaves the target's owner, mode and bytes as they were
# (or no file where there was none) and says so in one line.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs
tmux_setup planted
export LANG=C.UTF-8 LC_ALL=C.UTF-8
if [ "$(id -u)" != 0 ]; then
  echo "skipped: planted links of another account need root"
  exit 0
fi
chmod 755 "$work"
board=$work/board
"$pkt" demo-board "$board" >/dev/null
chown -R 65534:65534 "$board"  # the board's account owns it and may write it
secret=$work/secret
mkdir -m 700 "$secret"
printf 'root only\n' >"$secret/victim"
chmod 600 "$secret/victim"
cp "$board/WWIVNET/P1.NET" "$secret/P.NET"
chmod 600 "$secret/P.NET"
state() { stat -c '%u %g %a %s' "$secret"/* && sha256sum "$secret"/* && ls "$secret"; }
before=$(state)
plant() { ln -sfn "$1" "$2" && chown -h 65534:65534 "$2"; }
untouched() { [ "$(state)" = "$before" ] || fail "$1" "a file of root's changed: $(state)"; }

# TORVA.INI to no file: the first start makes nothing there.
plant "$secret/new.ini" "$board/TORVA.INI"
start_torva ini "$board"
wait_for ini "TORVA.INI is a symbolic link, not followed: nothing written!"
untouched ini
# TORVA.INI to root's private file: ALT+W writes nothing into it.
plant "$secret/victim" "$board/TORVA.INI"
tm send-keys -t ini x
send ini "Use cursor pad keys to select packet" x
send ini "Use cursor keys to step through packet" Enter
send ini "Write current program settings to TORVA.INI?" M-w
send ini "TORVA.INI is a symbolic link, not followed: nothing written!" y
untouched ini
tm send-keys -t ini x
leave_to() {
  send "$1" "Are you sure you want to exit TORVA? [y/n]" M-x
  tm send-keys -t "$1" y
  wait_for "$1" "EXIT=0"
}
leave_to ini

# ERRLOG.TRV to root's file: /LOG logs nothing through it.
printf '[TORVA]\r\n' >"$board/TORVA.INI.new" && mv -f "$board/TORVA.INI.new" "$board/TORVA.INI"
plant "$secret/victim" "$board/ERRLOG.TRV"
n=$(place WWIVnet CHECK.NET)
start_torva log "$board" /LOG
wait_for log "W W I V   N E T W O R K"
send log "Use cursor pad keys to select packet" x
for ((i = 1; i < n; i++)); do tm send-keys -t log Down; done
tm send-keys -t log Enter
for _ in $(seq 40); do
  capture log | grep -qF "Use cursor keys to step through packet" && break
  capture log | grep -qE "Press any key|\[y/n\]" && tm send-keys -t log y
  sleep 0.1
done
leave_to log
untouched log

# An extraction target that is the board account's link to no file.
plant "$secret/new.txt" "$board/new.txt"
for force in "" --force; do
  status=0
  "$pkt" extract "$board/WWIVNET/P1.NET" -o "$board/new.txt" $force >/dev/null 2>"$work/err" ||
    status=$?
  [ $status = 2 ] || fail none "extract $force to a planted link: status $status"
  [ "$(wc -l <"$work/err")" = 1 ] || fail none "extract $force: not one line: $(cat "$work/err")"
  untouched none
done

# A packet that is the board account's link to root's file: no load, deletion or
# rewrite writes it.
plant "$secret/P.NET" "$board/WWIVNET/P9.NET"
status=0
"$pkt" rewrite "$board/WWIVNET/P9.NET" --delete 1 >/dev/null 2>"$work/err" || status=$?
[ $status != 0 ] || fail none "a rewrite through a planted link succeeded"
grep -qF "is a symbolic link of another user" "$work/err" || fail none "rewrite: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" = 1 ] || fail none "rewrite: not one line: $(cat "$work/err")"
"$pkt" scan "$board/WWIVNET/P9.NET" >/dev/null 2>"$work/err" || fail none "scan: $(cat "$work/err")"
grep -qF "P9.NET: a symbolic link of another user: nothing can be changed" "$work/err" ||
  fail none "scan: $(cat "$work/err")"
untouched none
n=$(place WWIVnet P9.NET)
start_torva pk "$board"
wait_for pk "W W I V   N E T W O R K"
send pk "Use cursor pad keys to select packet" x
for ((i = 1; i < n; i++)); do tm send-keys -t pk Down; done
send pk "P9.NET: a symbolic link of another user: nothing can be changed" Enter
send pk "Press any key" M-d
tm send-keys -t pk x
leave_to pk
untouched pk
echo "planted links e2e: all passed"
