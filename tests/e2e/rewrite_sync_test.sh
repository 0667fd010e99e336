#!/usr/bin/env bash
# torva-pkt rewrite with each of its syncs failing in turn (EIO, from a preloaded library):
# a failure before the rewrite marks an item leaves the old packet byte for byte and says
# so; a later one leaves a packet that a reader that checks nothing reads whole, and says
# "is valid but not fully cleaned up"; every failure exits 1, and the next load that may
# write the packet leaves it clean.  A sync that fails is never taken for success.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/batch_lib.sh"
batch_setup
preload=${TORVA_BIN_DIR:?}/tests/libfail_sync.so
reader=$TORVA_BIN_DIR/tests/wwiv_read
mkdir -p "$work/net"
packet=$work/net/P1.NET
now=$(date +%s)
: >"$work/old"
for ((i = 0; i < 40; i++)); do
  text=$(printf 'item%04d' "$i")$(head -c 3000 /dev/zero | tr '\0' 'x')
  header 2 1 1 1 2 0 0 ${#text} >>"$work/old"
  printf '%s' "$text" >>"$work/old"
done
deletes=(--delete 3 --delete 10-12 --delete 30)
cp "$work/old" "$packet"
"$bin" rewrite "$packet" "${deletes[@]}" >/dev/null 2>&1 || fail "the rewrite itself failed"
cp "$packet" "$work/new"
"$reader" "$work/new" >"$work/new.live"
"$reader" "$work/old" | grep -vxFf "$work/new.live" >"$work/dropped.live"

syncs=0 unchanged=0 valid=0
for ((n = 1; n <= 30; n++)); do
  cp "$work/old" "$packet"
  LD_PRELOAD=$preload FAIL_SYNC_AT=$n "$bin" rewrite "$packet" "${deletes[@]}" >/dev/null 2>"$work/err"
  status=$?
  if [ "$status" = 0 ]; then
    # Fewer syncs than n: the rewrite ran through.
    cmp -s "$packet" "$work/new" || fail "sync $n: exit 0 but not the new packet"
    break
  fi
  syncs=$n
  [ "$status" = 1 ] || fail "sync $n: exit status $status, not 1"
  if grep -qF "not rewritten, the packet is unchanged" "$work/err"; then
    cmp -s "$packet" "$work/old" || fail "sync $n: said unchanged, but the packet changed"
    unchanged=$((unchanged + 1))
  elif grep -qF "P1.NET is valid but not fully cleaned up" "$work/err"; then
    seen=$("$reader" "$packet" | grep -vxFf "$work/dropped.live")
    [ "$seen" = "$(cat "$work/new.live")" ] || fail "sync $n: a reader does not meet the kept items"
    valid=$((valid + 1))
  else
    fail "sync $n: the command said: $(tr '\n' ' ' <"$work/err" | head -c 300)"
  fi
  "$bin" scan "$packet" >/dev/null 2>&1
  seen=$("$reader" "$packet" | grep -vxFf "$work/dropped.live")
  [ "$seen" = "$(cat "$work/new.live")" ] || fail "sync $n: after the next load a reader does not meet the kept items"
  [ "$(stat -c %s "$packet")" -le "$(stat -c %s "$work/old")" ] || fail "sync $n: the next load left the staged copy"
done
[ "$syncs" -ge 8 ] || fail "only $syncs syncs failed in turn"
echo "each of $syncs syncs failed in turn: $unchanged left the packet unchanged, $valid valid with deleted items left"
batch_done "rewrite sync e2e"
