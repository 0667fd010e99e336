#!/usr/bin/env bash
# torva-pkt rewrite --delete under faults, on a packet of a few MB with every kind of
# item (lists, single-entry lists, deleted items, damage that recovery repairs): killed
# with SIGKILL at random moments, interrupted with SIGINT, stopped by a file-size limit
# and by a full file system (a small tmpfs, where one can be mounted).  Right after a
# kill, a reader that follows the headers and checks nothing (as WWIV's do) must meet
# every kept item once, in order, and nothing else live but the items the rewrite drops;
# then, in half the runs, a board program appends an item and marks one handled, and a
# load that may write (`scan`) finishes or undoes the rewrite: the reader must then meet
# the kept items, the mark and the appended item.  After a polite ending the packet is
# the old file byte for byte or the expected new one, and what the command said matches.  Two rewrites of two packets of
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
reader=${TORVA_BIN_DIR:?}/tests/wwiv_read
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
: >"$work/clean"
for ((i = 0; i < 400; i++)); do
  cat "$work/block" >>"$work/old"
  # Each item of the clean packet unique, so that a reader's items tell which they are.
  sed "s/mmmmmmmmmmmm/$(printf 'item%04d%04d' $i $i)/g" "$work/block" >>"$work/clean"
  [ $i = 50 ] && printf 'ABCDE' >>"$work/old"
  [ $i = 120 ] && head -c 100 /dev/zero | tr '\0' 'A' >>"$work/old"
done
deletes=(--delete 5-400 --delete 1000 --delete 2100-1500)
packet=$work/net/P1.NET

cp "$work/old" "$packet"
"$bin" rewrite "$packet" "${deletes[@]}" >/dev/null 2>&1 || fail "the rewrite itself failed"
cp "$packet" "$work/new"
cmp -s "$work/old" "$work/new" && fail "the rewrite changed nothing"
cat "$work/old" "$work/item" >"$work/old+item"
cat "$work/new" "$work/item" >"$work/new+item"
# The kills run on the packet without damage, which a reader that checks nothing reads
# whole before the rewrite: so must it at every moment after.
cp "$work/clean" "$work/clean.new"
"$bin" rewrite "$work/clean.new" "${deletes[@]}" >/dev/null 2>&1 || fail "the rewrite of the clean packet failed"
"$reader" "$work/clean" >"$work/old.live"
"$reader" "$work/clean.new" >"$work/new.live"
"$reader" "$work/item" >"$work/item.live"
# The live items of the old packet that are not in the new one as they are (dropped, or
# a list the rewrite writes anew): a reader may meet them until the switch.
grep -vxFf "$work/new.live" "$work/old.live" >"$work/dropped.live"
grep -vxFf "$work/dropped.live" "$work/old.live" >"$work/old.kept"
grep -vxFf "$work/dropped.live" "$work/new.live" >"$work/new.kept"

# Whether what a reader meets, the dropped items aside, is one of the given lists of
# lines; $1 names the check.
reads_whole() {
  local what=$1 seen want
  shift
  seen=$("$reader" "$packet" | grep -vxFf "$work/dropped.live")
  [ -n "$seen" ] || seen=NONE
  for want in "$@"; do [ "$seen" = "$(cat "$want")" ] && return; done
  fail "$what: a reader meets $(echo "$seen" | grep -c .) live items, not those of $(basename "$1") or $(basename "${2:-$1}")"
}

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
    # The load finished or undid the rewrite: nothing is left beside the packet.
    local beside
    beside=$(find "$work/net" -mindepth 1 ! -name P1.NET ! -name P1.TRV)
    [ -z "$beside" ] || fail "$what: left beside the packet: $beside"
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
  local sig=$1 what=$2 source=$work/old
  [ "$sig" = KILL ] && source=$work/clean
  rm -rf "$work/net" "$TMPDIR" && mkdir -p "$work/net" "$TMPDIR"
  cp "$source" "$packet"
  "$bin" rewrite "$packet" "${deletes[@]}" >/dev/null 2>"$work/err" &
  local pid=$!
  sleep "0.$(printf '%03d' $((RANDOM % span)))"
  kill -"$sig" "$pid" 2>/dev/null
  local status=0 appended=
  { wait "$pid"; } 2>/dev/null || status=$?
  if [ "$status" = 137 ]; then
    reads_whole "$what, right after the kill" "$work/old.kept" "$work/new.kept"
    cmp -s "$packet" "$work/clean" || cmp -s "$packet" "$work/clean.new" || left=$((left + 1))
    if [ $((RANDOM % 2)) = 1 ]; then
      # A board program marks the first kept item that a reader meets handled, in place,
      # and appends an item, each under its lock.
      local at
      at=$("$reader" --offsets "$packet" | awk 'NR == FNR { d[$1]; next } !($1 in d) { print $2; exit }' "$work/dropped.live" -)
      flock -x "$packet" sh -c 'printf "\377\377" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none' sh "$packet" $((at + 8))
      flock -x "$packet" sh -c 'cat "$1" >>"$2"' sh "$work/item" "$packet"
      { tail -n +2 "$work/old.kept"; cat "$work/item.live"; } >"$work/old.want"
      { tail -n +2 "$work/new.kept"; cat "$work/item.live"; } >"$work/new.want"
      # Ended in the first sync of the staging, what is appended lies inside the staged
      # item until the next load (below) shows it again.
      if WWIV_READ_NOTE_STAGING=1 "$reader" "$packet" | grep -qx STAGING-CUT; then
        staging_cut=$((staging_cut + 1))
      else
        reads_whole "$what, after a mark and an append" "$work/old.want" "$work/new.want"
      fi
      "$bin" scan "$packet" >/dev/null 2>&1
      reads_whole "$what, after the next load" "$work/old.want" "$work/new.want"
      return
    fi
    "$bin" scan "$packet" >/dev/null 2>&1
    reads_whole "$what, after the next load" "$work/old.kept" "$work/new.kept"
    if cmp -s "$packet" "$work/clean.new"; then counts[new]=$((${counts[new]:-0} + 1))
    elif cmp -s "$packet" "$work/clean"; then counts[old]=$((${counts[old]:-0} + 1))
    else
      # Undone once items were marked: the old packet with the dropped items deleted.
      [ "$(stat -c %s "$packet")" = "$(stat -c %s "$work/clean")" ] || fail "$what: the next load left $(stat -c %s "$packet") bytes"
      counts[marked]=$((${counts[marked]:-0} + 1))
    fi
    local beside
    beside=$(find "$work/net" -mindepth 1 ! -name P1.NET ! -name P1.TRV)
    [ -z "$beside" ] || fail "$what: left beside the packet: $beside"
    return
  fi
  if [ "$sig" = KILL ]; then
    # The run ended before the kill reached it.
    cmp -s "$packet" "$work/clean.new" || fail "$what: exit $status, but not the new packet"
    return
  fi
  judge "$what" "$status" "$work/err" "$appended"
}

cp "$work/old" "$work/sizing"
start=$(date +%s%N)
"$bin" rewrite "$work/sizing" "${deletes[@]}" >/dev/null 2>&1  # one run, to size the kill window
span=$(( ($(date +%s%N) - start) / 1000000 * 5 / 4 + 5 ))
[ "$span" -gt 999 ] && span=999

declare -A counts=()
left=0 staging_cut=0
end=$(($(date +%s) + ${REWRITE_CRASH_SECONDS:-8}))
runs=0
while [ "$(date +%s)" -lt "$end" ]; do
  kill_run KILL "SIGKILL run $((++runs))"
done
echo "SIGKILL: $runs runs, $left left the packet mid-rewrite ($staging_cut in the first sync of the staging) (read whole all the same), after the next load old ${counts[old]:-0}, new ${counts[new]:-0}, old with the dropped items marked ${counts[marked]:-0}"

# Another account that may write the packet (the board's own user, say) finishes what a
# killed rewrite of root's left: nothing of it lives where only root could read it.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  other=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  chmod o+x "$work"
  mid=0
  for ((r = 1; r <= 60 && mid == 0; r++)); do
    rm -rf "$work/net" && mkdir -p "$work/net" && cp "$work/clean" "$packet"
    chown -R 65534:65534 "$work/net"
    "$bin" rewrite "$packet" "${deletes[@]}" >/dev/null 2>&1 &
    pid=$!
    sleep "0.$(printf '%03d' $((RANDOM % span)))"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    cmp -s "$packet" "$work/clean" || cmp -s "$packet" "$work/clean.new" || mid=1
  done
  if [ "$mid" = 1 ]; then
    TMPDIR=/tmp "${other[@]}" "$bin" scan "$packet" >/dev/null 2>"$work/err" || fail "another account's scan failed: $(head -c 200 "$work/err")"
    reads_whole "another account's load" "$work/old.kept" "$work/new.kept"
    [ "$(stat -c %s "$packet")" -le "$(stat -c %s "$work/clean")" ] ||
      fail "another account's load left the rewrite's staged copy"
    echo "another account: finished a killed rewrite of root's"
  else
    echo "SKIP: another account (no kill landed mid-rewrite in 60 tries)"
  fi
else
  echo "SKIP: another account (needs root and setpriv to act as another user)"
fi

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
