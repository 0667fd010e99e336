#!/usr/bin/env bash
# Extraction as a sysop meets it, in tmux on a copy of the demo board: ALT+E on a post
# into the gfiles directory, CTRL+E over a range with each item confirmed, the exists
# question with append and overwrite; every file compared byte for byte with what
# torva-pkt extract writes for the same items.  Then torva-pkt extract's refusals and
# its UTF-8 output.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs
tmux_setup extract
export LANG=C.UTF-8 LC_ALL=C.UTF-8

same() {  # same WHAT FILE1 FILE2
  cmp -s "$2" "$3" || fail s "$1: $(basename "$2") differs from $(basename "$3")"
}
# The dialog from ALT+E or CTRL+E to "Proceed?", answering the option questions.
dialog() {  # dialog KEY G|N NAME HEADER [A|O]
  send s "Extract to: [G]files Dir, [N]et Dir, or [C]ancel?" "$1"
  send s "Write To Filename: " "$2"
  if [ -n "${5:-}" ]; then
    send s "File exists!  [A]ppend, [O]verwrite, or [C]ancel?" "$3" Enter
    send s "Include message header? [y/n]" "$5"
  else
    send s "Include message header? [y/n]" "$3" Enter
  fi
  send s "Include optional lines? [y/n]" "$4"
  send s "Include WWIVansi / pipe code color? [y/n]" n
  send s "Force LF after CR? [y/n]" n
  send s "Proceed using these settings? [y/n]" n
}

b=$work/board
"$pkt" demo-board "$b" >/dev/null
printf '[TORVA]\r\n' >"$b/TORVA.INI"
p1=$b/WWIVNET/P1.NET
# The viewer holds its packet locked; torva-pkt reads the same items from a copy.
mkdir "$work/copy"
cp "$p1" "$work/copy/P1.NET"
c1=$work/copy/P1.NET
start_torva s "$b"
wait_for s "W W I V   N E T W O R K"
send s "Use cursor pad keys to select packet" x
tm send-keys -t s Down Down Down Down Down
send s "1 of 20" Enter
wait_for s "Use cursor keys to step through packet"
send s "2 of 20" Up

# ALT+E on the post: the gfiles directory, with the header block.
dialog M-e g POST.TXT y
send s "1 item extracted" y
wait_for s "Use cursor keys to step through packet"
"$pkt" extract "$c1" -o "$work/post.txt" --items 2 --header --network WWIVnet >/dev/null
same "ALT+E" "$b/GFILES/POST.TXT" "$work/post.txt"

# CTRL+E over 1..3 into the network directory, item 2 refused at its confirmation.
dialog C-e n RANGE.TXT n
send s "Extract from item [1-20]: " y
send s "Extract to item [1-20]: " 1 Enter
send s "Confirm each item? [y/n]" 3 Enter
send s "Extract this item? [y/n]" y
send s "2 of 20" y
wait_for s "Extract this item? [y/n]"
send s "3 of 20" n
wait_for s "Extract this item? [y/n]"
send s "2 items extracted" y
wait_for s "Use cursor keys to step through packet"
"$pkt" extract "$c1" -o "$work/range.txt" --items 1 --items 3 >/dev/null
same "CTRL+E" "$b/WWIVNET/RANGE.TXT" "$work/range.txt"

# The exists question: append, then overwrite.
dialog M-e g POST.TXT n a
send s "1 item extracted" y
wait_for s "Use cursor keys to step through packet"
"$pkt" extract "$c1" -o "$work/post.txt" --items 2 --append >/dev/null
same "append" "$b/GFILES/POST.TXT" "$work/post.txt"
dialog M-e g POST.TXT n o
send s "1 item extracted" y
wait_for s "Use cursor keys to step through packet"
"$pkt" extract "$c1" -o "$work/post.txt" --items 2 --force >/dev/null
same "overwrite" "$b/GFILES/POST.TXT" "$work/post.txt"

send s "Are you sure you want to exit TORVA? [y/n]" M-x
tm send-keys -t s y
wait_for s "EXIT=0"
left=$(find "$b" -iname '____EX*' -o -iname 'P1.TRV')
[ -z "$left" ] || fail s "left behind: $left"

# --- torva-pkt extract: refusals leave every file as it was ---------------------------
check() {  # check WHAT WANTED-STATUS MESSAGE COMMAND...
  local what=$1 want=$2 text=$3 got=0
  shift 3
  "$@" >"$work/out" 2>"$work/err" || got=$?
  [ "$got" -eq "$want" ] || fail s "$what: exit $got, wanted $want ($(cat "$work/err"))"
  grep -qF -- "$text" "$work/err" "$work/out" || fail s "$what: no '$text' in $(cat "$work/err")"
}
cp "$p1" "$work/p1.before"
check "onto the packet" 2 "is the packet itself" "$pkt" extract "$p1" -o "$p1" --force
check "onto a packet" 2 "appears to be a net packet" "$pkt" extract "$p1" -o "$b/WWIVNET/DEAD.NET" --append
check "onto a file" 2 "exists (use --append or --force)" "$pkt" extract "$c1" -o "$work/post.txt"
check "beyond the packet" 2 "beyond the packet's 20 items" "$pkt" extract "$c1" -o "$work/new.txt" --items 5-21
[ ! -e "$work/new.txt" ] || fail s "a refused extraction made its file"
same "the packet" "$p1" "$work/p1.before"
check "bad criterion" 2 "--main-type 'x': expected" "$pkt" extract "$c1" -o "$work/new.txt" --main-type x
[ ! -e "$work/new.txt" ] || fail s "a refused extraction made its file"
# What is not a file is refused, left as it was and never replaced; a link is written through.
mkfifo "$work/fifo"
mkdir "$work/dir"
check "onto a device" 2 "/dev/null: is a device, not a regular file; not written" \
  "$pkt" extract "$c1" -o /dev/null --force
check "onto a FIFO" 2 "is a FIFO, not a regular file" "$pkt" extract "$c1" -o "$work/fifo" --force
check "onto a directory" 2 "is a directory, not a regular file" "$pkt" extract "$c1" -o "$work/dir"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail s "refusal in more than one line: $(cat "$work/err")"
[ -c /dev/null ] && [ -p "$work/fifo" ] && [ -d "$work/dir" ] || fail s "a refused target changed"
ln -s linked.txt "$work/link.txt"
check "through a link" 0 "1 item extracted" "$pkt" extract "$c1" -o "$work/link.txt" --force --items 2
[ -L "$work/link.txt" ] || fail s "the link was replaced"
[ -s "$work/linked.txt" ] || fail s "the file the link names was not written"
check "all items" 0 "12 items extracted" "$pkt" extract "$c1" -o "$work/all.txt"
# The search's criteria narrow it to the matching items: the one post of the packet (item 12).
check "matching" 0 "1 item extracted" "$pkt" extract "$c1" -o "$work/posts.txt" --main-type 3
"$pkt" extract "$c1" -o "$work/post12.txt" --items 12 >/dev/null
cmp -s "$work/posts.txt" "$work/post12.txt" || fail s "the matching item is not item 12"
check "UTF-8" 0 "1 item extracted" "$pkt" extract "$c1" -o "$work/utf8.txt" --items 2 --header --utf8
grep -qF "║ Item # │ 2 of 20" "$work/utf8.txt" || fail s "no UTF-8 header row"
if grep -q $'\r' "$work/utf8.txt"; then fail s "a CR in the UTF-8 output"; fi
echo "extract e2e: ok"
