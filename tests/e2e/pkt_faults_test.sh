#!/usr/bin/env bash
# torva-pkt's endings that do not unwind: a reader that goes away (dump | head) ends
# the command quietly, a crash signal ends it as it would, SIGTERM ends a command that
# has no tick to notice it, and a file-size limit makes a write fail as a full disk
# does; in each case its index and private directory go.  And a packet under another
# program's record lock is read but not rewritten.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/batch_lib.sh"
batch_setup
mkdir -p "$work/net"
leftovers() {  # leftovers WHAT: no index file and no private directory remain
  local left
  left=$(find "$work/net" "$TMPDIR" -mindepth 1 ! -name '*.NET')
  [ -z "$left" ] || fail "$1: left behind: $left"
}

# 20,000 items of mail from 1 to 2, built from one item.
now=$(date +%s)
item() {
  local s=""
  for v in 2 1 1 1 2 0 0; do s+=$(le 2 "$v"); done
  printf '%b' "$s$(le 4 "$now")$(le 4 100)$(le 2 0)"
  head -c 100 /dev/zero | tr '\0' 't'
}
item >"$work/one"
for _ in $(seq 10); do cat "$work/one"; done >"$work/ten"
for _ in $(seq 100); do cat "$work/ten"; done >"$work/thousand"
for _ in $(seq 20); do cat "$work/thousand"; done >"$work/net/BIG.NET"

# A closed pipe: nothing on standard error, nothing left.
"$bin" dump "$work/net/BIG.NET" 2>"$work/err" | head -c 100 >/dev/null
[ -s "$work/err" ] && fail "closed pipe: said $(head -c 200 "$work/err")"
leftovers "closed pipe"

# A crash signal in the middle of a dump (its output held up in a full pipe).
mkfifo "$work/fifo"
"$bin" dump "$work/net/BIG.NET" >"$work/fifo" 2>/dev/null &
pid=$!
exec 3<"$work/fifo"
head -c 1000 <&3 >/dev/null
kill -SEGV "$pid"
status=0
{ wait "$pid"; } 2>/dev/null || status=$?
exec 3<&-
[ "$status" = 139 ] || fail "SIGSEGV: exit status $status"
leftovers "SIGSEGV"

# SIGTERM in the middle of a dump, which has no tick to end it: it ends all the same.
"$bin" dump "$work/net/BIG.NET" >"$work/fifo" 2>"$work/err" &
pid=$!
exec 3<"$work/fifo"
head -c 1000 <&3 >/dev/null
kill -TERM "$pid"
status=0
{ wait "$pid"; } 2>/dev/null || status=$?
exec 3<&-
[ "$status" = 130 ] || fail "SIGTERM: exit status $status"
grep -qxF "torva-pkt: interrupted" "$work/err" || fail "SIGTERM: said $(head -c 200 "$work/err")"
leftovers "SIGTERM"

# A file-size limit below the index a scan writes beside the packet.
(ulimit -f 64 && exec "$bin" scan "$work/net/BIG.NET") >/dev/null 2>"$work/err"
status=$?
[ "$status" = 2 ] || fail "file-size limit: exit status $status"
grep -qF "Disk is full!" "$work/err" || fail "file-size limit: no disk-full message"
leftovers "file-size limit"

# A POSIX record lock (fcntl, as lockf takes) on part of the packet: reading it works,
# a rewrite waits for the lock and times out, the packet as it was.
if command -v perl >/dev/null; then
  head -c 100000 "$work/net/BIG.NET" >"$work/net/HELD.NET"
  cp "$work/net/HELD.NET" "$work/held"
  perl -e 'use Fcntl; open(my $f, "+<", $ARGV[0]) or die;
    fcntl($f, F_SETLK, pack("s s x4 q q i x4", F_WRLCK, SEEK_SET, 0, 10, 0)) or die;
    $| = 1; print "locked\n"; sleep 30' "$work/net/HELD.NET" >"$work/locked" &
  holder=$!
  for _ in $(seq 50); do [ -s "$work/locked" ] && break; sleep 0.1; done
  "$bin" dump "$work/net/HELD.NET" >/dev/null 2>"$work/err" || fail "record lock: dump refused"
  "$bin" rewrite "$work/net/HELD.NET" --delete 1 >/dev/null 2>"$work/err"
  status=$?
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  [ "$status" = 1 ] || fail "record lock: rewrite exit status $status"
  grep -qF "TIMEOUT - Unable to open" "$work/err" || fail "record lock: no time-out message"
  grep -qF "not rewritten, the packet is unchanged" "$work/err" || fail "record lock: no 'unchanged'"
  cmp -s "$work/net/HELD.NET" "$work/held" || fail "record lock: the packet changed"
  leftovers "record lock"
else
  echo "SKIP: record lock (no perl to hold one)"
fi

batch_done "pkt faults e2e"
