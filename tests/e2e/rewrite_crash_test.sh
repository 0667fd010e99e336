#!/usr/bin/env bash
# torva-pkt rewrite --delete under faults, on a packet of a few MB with every kind of
# item (lists, single-entry lists, deleted items, damage that recovery repairs): killed
# with SIGKILL at random moments (then, in half the runs, a board program appends an
# item, and a reading command loads the packet, which finishes an interrupted rewrite),
# interrupted with SIGINT, stopped by a file-size limit and by a full file system (a
# small tmpfs, where one can be mounted).  After each run the packet must be the old
# file byte for byte or the expected new one (with the appended item after it), and what
# the command said must match which of the two it is.  Two rewrites of two packets of
# one directory, run at once many times, must both succeed; two rewrites of one packet
# at once: one of them refuses.
#   REWRITE_CRASH_SECONDS (default 8) bounds the SIGKILL loop; REWRITE_CRASH_SEED
#   repeats a run's random moments.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/batch_lib.sh"
batch_setup
mkdir -p "$work/net"

# A full file system: a tmpfs a little larger than the old packet, in a mount namespace
# of its own when one can be had.
# $1: the old packet.  0 passed, 1 failed, 2 no tmpfs could be mounted.
full_fs() {
  local old=$1 dir=$work/fs kb
  mkdir -p "$dir"
  kb=$(($(stat -c %s "$old") / 1024 + 600))
  mount -t tmpfs -o size=${kb}k tmpfs "$dir" 2>/dev/null || return 2
  cp "$old" "$dir/P1.NET"
  TMPDIR=$dir "$bin" rewrite "$dir/P1.NET" "${deletes[@]}" >/dev/null 2>"$work/err"
  local status=$?
  local ok=0
  [ "$status" = 1 ] || { echo "FAIL: full file system: exit status $status"; ok=1; }
  grep -qF "Disk is full!" "$work/err" || { echo "FAIL: full file system: no disk-full message"; ok=1; }
  grep -qF "not rewritten, the packet is unchanged" "$work/err" || { echo "FAIL: full file system: no 'unchanged'"; ok=1; }
  cmp -s "$dir/P1.NET" "$old" || { echo "FAIL: full file system: the packet changed"; ok=1; }
  [ "$(ls "$dir")" = P1.NET ] || { echo "FAIL: full file system: left behind: $(ls "$dir")"; ok=1; }
  umount "$dir"
  return $ok
}
if [ "${1:-}" = --full-fs ]; then
  full_fs "$2"
  exit $?
fi
seed=${REWRITE_CRASH_SEED:-$$}
RANDOM=$seed
echo "seed $seed (REWRITE_CRASH_SEED=$seed repeats it)"

now=$(date +%s)
text=$(head -c 1500 /dev/zero | tr '\0' 'm')
{
  header 2 1 1 1 2 0 0 1500; printf '%s' "$text"
  header 0 0 1 1 3 1 3 1500; printf '%b' "$(le 2 4)$(le 2 5)$(le 2 6)"; printf '%s' "$text"
  header 0 0 1 1 3 1 1 1500; printf '%b' "$(le 2 7)"; printf '%s' "$text"
  header 2 1 1 1 65535 0 0 1500; printf '%s' "$text"
  header 0 0 1 1 65535 0 2 1500; printf '%b' "$(le 2 4)$(le 2 5)"; printf '%s' "$text"
  header 9 1 1 1 2 0 0 300; printf '%s' "${text:0:300}"
} >"$work/block"
header 2 1 1 1 2 0 0 8 >"$work/item"; printf 'appended' >>"$work/item"
: >"$work/old"
for ((i = 0; i < 400; i++)); do
  cat "$work/block" >>"$work/old"
  [ $i = 50 ] && printf 'ABCDE' >>"$work/old"
  [ $i = 120 ] && head -c 100 /dev/zero | tr '\0' 'A' >>"$work/old"
done
deletes=(--delete 5-400 --delete 1000 --delete 1500-2100)
packet=$work/net/P1.NET

cp "$work/old" "$packet"
"$bin" rewrite "$packet" "${deletes[@]}" >/dev/null 2>&1 || fail "the rewrite itself failed"
cp "$packet" "$work/new"
cmp -s "$work/old" "$work/new" && fail "the rewrite changed nothing"
cat "$work/old" "$work/item" >"$work/old+item"
cat "$work/new" "$work/item" >"$work/new+item"

# Classifies the packet after one run; $1 names the run, $2 its exit status, $3 its
# standard error.  SIGKILL gives no message, the others must tell which it is.
judge() {
  local what=$1 status=$2 err=$3 appended=${4:-} outcome
  if [ ! -e "$packet" ]; then
    fail "$what: the packet is gone"
    return
  elif cmp -s "$packet" "$work/old$appended"; then
    outcome=old
  elif cmp -s "$packet" "$work/new$appended"; then
    outcome=new
  else
    fail "$what: the packet is neither the old nor the new file${appended:+ (with the appended item)}"
    cp "$packet" "$work/neither"
    return
  fi
  counts[$outcome]=$((${counts[$outcome]:-0} + 1))
  if [ "$status" = 137 ]; then
    # The load finished or undid the rewrite: no journal is left.
    local left
    left=$(find "$work/net" -mindepth 1 -name '____JRNL-*')
    [ -z "$left" ] || fail "$what: a journal stayed after the next load: $left"
    return
  fi
  # A signal before the command took it over ends the process at once, without a word.
  [ "$status" -gt 128 ] && [ ! -s "$err" ] && [ "$outcome" = old ] && return
  if [ "$outcome" = old ]; then
    grep -qF "not rewritten, the packet is unchanged" "$err" ||
      fail "$what: old packet, but the command said: $(tr '\n' ' ' <"$err" | head -c 300)"
  else
    [ "$status" = 0 ] || fail "$what: new packet, but exit status $status"
  fi
  # Whatever the ending (a kill aside), no work file, index or private directory stays.
  local left
  left=$(find "$work/net" "$TMPDIR" -mindepth 1)
  [ "$left" = "$packet" ] || fail "$what: left behind: $left"
}

# Kills one run with a signal at a random moment of about a run's duration.
kill_run() {
  local sig=$1 what=$2
  rm -rf "$work/net" "$TMPDIR" && mkdir -p "$work/net" "$TMPDIR"
  cp "$work/old" "$packet"
  "$bin" rewrite "$packet" "${deletes[@]}" >/dev/null 2>"$work/err" &
  local pid=$!
  sleep "0.$(printf '%03d' $((RANDOM % span)))"
  kill -"$sig" "$pid" 2>/dev/null
  local status=0 appended=
  { wait "$pid"; } 2>/dev/null || status=$?
  if [ "$status" = 137 ]; then
    # A board program appends while the packet may be half rewritten, then any reading
    # command loads it, which finishes the rewrite from its journal.
    [ -n "$(find "$work/net" -name '____JRNL-*')" ] && journals=$((journals + 1))
    if [ $((RANDOM % 2)) = 1 ]; then
      flock -x "$packet" sh -c 'cat "$1" >>"$2"' sh "$work/item" "$packet"
      appended=+item
    fi
    "$bin" check "$packet" >/dev/null 2>&1
  fi
  judge "$what" "$status" "$work/err" "$appended"
}

cp "$work/old" "$work/sizing"
start=$(date +%s%N)
"$bin" rewrite "$work/sizing" "${deletes[@]}" >/dev/null 2>&1  # one run, to size the kill window
span=$(( ($(date +%s%N) - start) / 1000000 * 5 / 4 + 5 ))
[ "$span" -gt 999 ] && span=999

declare -A counts=()
journals=0
end=$(($(date +%s) + ${REWRITE_CRASH_SECONDS:-8}))
runs=0
while [ "$(date +%s)" -lt "$end" ]; do
  kill_run KILL "SIGKILL run $((++runs))"
done
echo "SIGKILL: $runs runs, old ${counts[old]:-0}, new ${counts[new]:-0}, $journals finished from the journal by the next load"

counts=()
for ((r = 1; r <= 40; r++)); do kill_run INT "SIGINT run $r"; done
echo "SIGINT: 40 runs, old ${counts[old]:-0}, new ${counts[new]:-0}"
# The other polite endings: never half a packet, never a journal left.
for sig in TERM HUP QUIT; do
  counts=()
  for ((r = 1; r <= 12; r++)); do kill_run "$sig" "SIG$sig run $r"; done
  echo "SIG$sig: 12 runs, old ${counts[old]:-0}, new ${counts[new]:-0}"
done

# A file-size limit below the new packet's size: the write fails, "Disk is full".
counts=()
size=$(stat -c %s "$work/new")
for kb in 64 700 $((size / 1024 - 1)); do
  rm -rf "$work/net" "$TMPDIR" && mkdir -p "$work/net" "$TMPDIR"
  cp "$work/old" "$packet"
  (ulimit -f "$kb" && exec "$bin" rewrite "$packet" "${deletes[@]}") >/dev/null 2>"$work/err"
  status=$?
  [ "$status" = 1 ] || fail "file-size limit $kb KiB: exit status $status"
  grep -qF "Disk is full!" "$work/err" || fail "file-size limit $kb KiB: no disk-full message"
  judge "file-size limit $kb KiB" "$status" "$work/err"
done
[ "${counts[old]:-0}" = 3 ] || fail "a file-size limit replaced the packet"

if command -v unshare >/dev/null && unshare -rm true 2>/dev/null; then
  unshare -rm bash "$0" --full-fs "$work/old"
  status=$?
else
  full_fs "$work/old"
  status=$?
fi
case $status in
  0) echo "full file system: the packet is unchanged" ;;
  2) echo "SKIP: full file system (no tmpfs can be mounted here)" ;;
  *) failures=$((failures + 1)) ;;
esac

# Two rewrites of two packets of one directory at once.
for ((r = 1; r <= 30; r++)); do
  rm -rf "$work/net" && mkdir -p "$work/net"
  head -c 400000 "$work/old" >"$work/net/A.NET"
  head -c 400000 "$work/old" >"$work/net/B.NET"
  "$bin" rewrite "$work/net/A.NET" --delete 2 >/dev/null 2>"$work/errA" &
  a=$!
  "$bin" rewrite "$work/net/B.NET" --delete 3 >/dev/null 2>"$work/errB" &
  b=$!
  wait $a || fail "concurrent run $r: A failed: $(head -c 200 "$work/errA")"
  wait $b || fail "concurrent run $r: B failed: $(head -c 200 "$work/errB")"
  [ "$(ls "$work/net" | tr '\n' ' ')" = "A.NET B.NET " ] ||
    fail "concurrent run $r: the directory holds $(ls "$work/net" | tr '\n' ' ')"
done

# Two rewrites of one packet at once: the second finds the packet changed under it (or
# waits and loads the rewritten one); the items it meant are never deleted twice.
for ((r = 1; r <= 10; r++)); do
  rm -rf "$work/net" && mkdir -p "$work/net"
  head -c 400000 "$work/old" >"$packet"
  "$bin" rewrite "$packet" --delete 5-20 >/dev/null 2>"$work/errA" &
  a=$!
  "$bin" rewrite "$packet" --delete 5-20 >/dev/null 2>"$work/errB" &
  b=$!
  sa=0 sb=0
  wait $a || sa=$?
  wait $b || sb=$?
  ok=$(( (sa == 0) + (sb == 0) ))
  [ "$ok" -ge 1 ] || fail "same packet run $r: both failed: $(head -c 200 "$work/errA") / $(head -c 200 "$work/errB")"
  for e in A B; do
    s=$([ $e = A ] && echo $sa || echo $sb)
    [ "$s" = 0 ] || [ "$s" = 3 ] || fail "same packet run $r: $e ended with $s: $(head -c 200 "$work/err$e")"
    [ "$s" = 3 ] && { grep -qF "was changed by another program" "$work/err$e" || fail "same packet run $r: $e: no 'changed'"; }
  done
  [ "$(ls "$work/net")" = P1.NET ] || fail "same packet run $r: the directory holds $(ls "$work/net" | tr '\n' ' ')"
done

batch_done "rewrite crash e2e"
