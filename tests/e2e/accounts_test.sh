#!/usr/bin/env bash
# Boards as sysops set them up: read by an account that may only read them (DOS and
# WWIV 5 kinds), on a read-only bind mount, on a full disk, and with /READONLY on a board
# without TORVA.INI.  In each the viewer shows a packet and torva-pkt board, nodes, check
# and dump work, and nothing of the board changes; a SIGKILLed reading command leaves
# nothing in $TMPDIR; strace of a viewer session that only reads shows no open for
# writing and no exclusive lock on a board file.  Root is needed for the other account
# and the mounts; each part that cannot run says so and is skipped.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs
tmux_setup accounts
export LANG=C.UTF-8 LC_ALL=C.UTF-8
chmod 755 "$work"

# listing DIR: every name with its size, mode and hash, so any change shows.
listing() {
  (cd "$1" && find . -printf '%p %s %m %u\n' | sort &&
    find . -type f -exec sha256sum {} + | sort)
}

# leave SESSION: ALT+X and yes, then the exit status.
leave() {
  send "$1" "Are you sure you want to exit TORVA? [y/n]" M-x
  tm send-keys -t "$1" y
  wait_for "$1" "EXIT=0"
}

# browse SESSION TEXT [NOTICE]: past the logo and a first-start notice (which must be
# NOTICE, when given) into the first packet, which must show TEXT; then ENTER on an item,
# ALT+F, ALT+N and ALT+U, each left by ESC.
browse() {
  local s=$1 seen=${3:-} screen
  for _ in $(seq 100); do
    screen=$(capture "$s")
    grep -qF "Use cursor pad keys to select packet" <<<"$screen" && break
    [ -n "$seen" ] && grep -qF -- "$seen" <<<"$screen" && seen=""
    grep -qE "W W I V   N E T W O R K|Press any key" <<<"$screen" && tm send-keys -t "$s" x
    sleep 0.1
  done
  [ -z "$seen" ] || fail "$s" "did not show: $3"
  send "$s" "$2" Enter
  for key in Enter M-f M-n M-u; do
    tm send-keys -t "$s" "$key"
    sleep 0.5
    tm send-keys -t "$s" Escape
    wait_for "$s" "Use cursor keys to step through packet"
  done
}

make_board() {  # make_board DIR [--wwiv5]: a demo board that others may read, not write
  "$pkt" demo-board "$@" >/dev/null
  chmod -R a+rX,go-w "$1"
}

# --- an account that may only read the board -----------------------------------------
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  reader=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  for kind in dos wwiv5; do
    board=$work/$kind
    make_board "$board" $([ $kind = wwiv5 ] && echo --wwiv5)
    before=$(listing "$board")
    net=$(ls -d "$board"/*/ | grep -iE '/wwivnet/$')
    packet=$(ls "$net" | grep -iE '^p1\.net$')
    "${reader[@]}" "$pkt" board "$board" >"$work/out" 2>&1 || fail none "$kind: board: $(cat "$work/out")"
    "${reader[@]}" "$pkt" nodes --board "$board" >"$work/out" 2>&1 ||
      fail none "$kind: nodes: $(cat "$work/out")"
    for cmd in check dump; do
      status=0
      "${reader[@]}" "$pkt" $cmd "$net$packet" >"$work/out" 2>&1 || status=$?
      [ $status -le 1 ] || fail none "$kind: $cmd: status $status: $(head -c 300 "$work/out")"
    done
    torva="${reader[*]} $torva"
    start_torva "r$kind" "$board"
    browse "r$kind" "read-only for this account: nothing can be changed" \
      "TORVA.INI not written (${board%/}: Permission denied)"
    send "r$kind" "nothing can be changed" M-d
    tm send-keys -t "r$kind" x
    wait_for "r$kind" "Use cursor keys to step through packet"
    # ALT+W says where it could not write.
    send "r$kind" "Write current program settings to TORVA.INI?" M-w
    send "r$kind" "Error: Unable to write TORVA.INI in $board/" y
    wait_for "r$kind" "[Permission denied]  Press any key..."
    tm send-keys -t "r$kind" x
    wait_for "r$kind" "Use cursor keys to step through packet"
    leave "r$kind"
    torva=$bin/torva
    [ "$(listing "$board")" = "$before" ] || fail "r$kind" "$kind: the board changed"
  done
  # A board file the account may not read: one line, with the system's cause.
  chmod 600 "$work/dos/CONFIG.DAT"
  status=0
  "${reader[@]}" "$pkt" board "$work/dos" >/dev/null 2>"$work/err" || status=$?
  [ $status != 0 ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -qF "[Permission denied]" "$work/err" &&
    ! grep -qF "Bad path" "$work/err" || fail none "an unreadable CONFIG.DAT: $(cat "$work/err")"
else
  echo "skipped: another account needs root and setpriv"
fi

# --- a read-only bind mount, and a full disk, in a mount namespace of our own ---------
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  mkdir "$work/ro"
  for kind in dos wwiv5; do
    board=$work/ro-$kind
    make_board "$board" $([ $kind = wwiv5 ] && echo --wwiv5)
    before=$(listing "$board")
    packet=$(cd "$board" && ls -d */* | grep -iE '^wwivnet/p1\.net$')
    torva="unshare -m sh -c 'mount --bind -o ro $board $work/ro && cd $work/ro && exec $bin/torva'"
    start_torva "ro$kind" "$work"
    browse "ro$kind" "read-only file system: nothing can be changed" \
      "TORVA.INI not written ($work/ro: Read-only file system)"
    leave "ro$kind"
    torva=$bin/torva
    unshare -m sh -c "mount --bind -o ro '$board' '$work/ro' &&
      '$pkt' board '$work/ro' && '$pkt' nodes --board '$work/ro' &&
      { '$pkt' check '$work/ro/$packet'; [ \$? -le 1 ]; } &&
      '$pkt' dump '$work/ro/$packet'" >"$work/out" 2>&1 ||
      fail none "$kind: torva-pkt on the read-only mount: $(tail -c 300 "$work/out")"
    [ "$(listing "$board")" = "$before" ] || fail none "$kind: the read-only board changed"
  done
  board=$work/ro-dos

  # A full disk: the index cannot be beside the packet, so it goes to the private place.
  mkdir "$work/full"
  torva="unshare -m sh -c 'mount -t tmpfs -o size=2m tmpfs $work/full &&
    cp -a $board/. $work/full && rm -f $work/full/TORVA.INI && printf \"[TORVA]\\r\\n\" >$work/full/TORVA.INI &&
    { dd if=/dev/zero of=$work/full/FILL bs=4k 2>/dev/null; true; } &&
    $pkt scan $work/full/WWIVNET/P1.NET >$work/scan.out 2>&1; echo \$? >$work/scan.rc; cd $work/full && exec $bin/torva'"
  start_torva full "$work"
  browse full "Use cursor keys to step through packet"
  leave full
  torva=$bin/torva
  [ "$(cat "$work/scan.rc")" = 0 ] || fail full "torva-pkt scan on a full disk: $(cat "$work/scan.out")"
  grep -qE '^ +1 ' "$work/scan.out" || fail full "scan listed nothing: $(cat "$work/scan.out")"
else
  echo "skipped: read-only and full mounts need root and unshare -m"
fi

# --- /READONLY on a board without TORVA.INI ------------------------------------------
board=$work/readonly
make_board "$board"
rm -f "$board/TORVA.INI"
before=$(listing "$board")
start_torva ro2 "$board" /READONLY
browse ro2 "Use cursor keys to step through packet" "TORVA.INI not written (read-only run)"
leave ro2
[ "$(listing "$board")" = "$before" ] || fail ro2 "/READONLY changed the board"

# --- a SIGKILLed reading command leaves nothing in $TMPDIR ---------------------------
mkdir "$work/tmp" "$work/big"
for _ in $(seq 300); do cat "$board/WWIVNET/P1.NET"; done >"$work/big/P1.NET"
mkfifo "$work/pipe"
TMPDIR=$work/tmp "$pkt" dump "$work/big/P1.NET" >"$work/pipe" 2>/dev/null &
dumper=$!
exec 3<"$work/pipe"  # opened, never read: the dump blocks with its index made
for _ in $(seq 100); do ls -l /proc/$dumper/fd 2>/dev/null | grep -q "torva-index" && break; sleep 0.05; done
kill -9 $dumper
wait $dumper 2>/dev/null || true
exec 3<&-
left=$(find "$work/tmp" -mindepth 1)
[ -z "$left" ] || fail none "a killed dump left: $left"

# --- strace: a session that only reads opens no board file for writing -------------
if command -v strace >/dev/null; then
  board=$work/traced
  make_board "$board"
  printf '[TORVA]\r\n' >"$board/TORVA.INI"
  torva="strace -f -y -qq -e trace=open,openat,flock,fcntl -o $work/trace $bin/torva"
  start_torva traced "$board" /READONLY
  browse traced "Use cursor keys to step through packet"
  leave traced
  torva=$bin/torva
  # strace -y names each descriptor's file: "= 5</board/WWIVNET/P1.NET>".
  writes=$(grep -E "O_(WRONLY|RDWR|CREAT).*\) = [0-9]+<$board" "$work/trace" || true)
  [ -z "$writes" ] || fail traced "opened for writing: $writes"
  locks=$(grep -E "(flock\([0-9]+<$board[^>]*>, LOCK_EX|fcntl\([0-9]+<$board[^>]*>, F_(OFD_)?SETLKW?, \{l_type=F_WRLCK)" \
    "$work/trace" || true)
  [ -z "$locks" ] || fail traced "locked exclusively: $locks"
  grep -qE "O_RDONLY.*\) = [0-9]+<$board/[^>]*\.NET>" "$work/trace" || fail traced "no packet was read"
  grep -qE "O_RDONLY.*\) = [0-9]+<$board/[^>]*/BBSDATA\.NET>" "$work/trace" ||
    fail traced "ALT+F read no node list"
else
  echo "skipped: strace is not installed"
fi
echo "accounts e2e: all passed"
