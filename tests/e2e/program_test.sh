#!/usr/bin/env bash
# The torva program as a sysop meets it, in tmux on copies of the demo board: the
# option help, the missing CONFIG.DAT, the start-up lines, the title, the packet
# picker, loading and repairing a damaged packet, the stepping keys, the item picker,
# the delete, restore, truncate and rewrite dialogs with the packet files afterwards,
# leaving a packet, and every way of ending (ALT+X, ESC in the picker, CTRL+C,
# CTRL+F5), after which no index file or work file may be left.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs
tmux_setup program
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# A fresh copy of the demo board; after the first run, with the settings file it wrote.
board() {
  "$pkt" demo-board "$work/$1" >/dev/null
  if [ -f "$work/a/TORVA.INI" ]; then cp "$work/a/TORVA.INI" "$work/$1/"; fi
  echo "$work/$1"
}

# Past the title (a key ends it) to the packet picker.
to_picker() {
  wait_for "$1" "W W I V   N E T W O R K"
  send "$1" "Use cursor pad keys to select packet" x
}

no_work_files() {
  local left
  left=$(find "$2" -iname '*.TRV' ! -iname 'ERRLOG.TRV')
  [ -z "$left" ] || fail "$1" "left behind: $left"
}

final_screen() {
  wait_for "$1" "EXIT=0"
  capture "$1" | grep -qF "┌────────" || fail "$1" "no final screen frame"
  capture "$1" | grep -qF "│ TORVA 2.00ß" || fail "$1" "no banner in the final screen"
  [ "$(tm display -p -t "$1" '#{alternate_on}')" = 0 ] || fail "$1" "still on the alternate screen"
}

items() { "$pkt" dump "$1" | grep -c '^=== item' || true; }
deleted() { "$pkt" dump "$1" | grep -c '^deleted: true' || true; }

# --- option help and the missing CONFIG.DAT (no screen needed) ------------------------
cat >"$work/help.txt" <<'HELP'

TORVA 2.00ß

The following command line options are recognized by TORVA:

    /LOG   - Enables logging of internal errors to ERRLOG.TRV
    /LOMEM - Conserves memory by not loading BBSDATA.NET and REGIONS.DAT
    /NOHI  - Disables all detection and use of high-resolution text modes
             [Forces 25-line mode for ALL displays]
    /NOINI - Forces TORVA.INI options to be ignored, causing the program's
             default values to be used.
    /READONLY - Views packets without ever writing to them: damage is not
                repaired, and every key that would change a packet is refused

Unrecognized options will be ignored.  See your user manual TORVA200.DOC for
configuration and operating instructions

HELP
mkdir "$work/empty"
for option in '?' help Help /X; do
  code=0
  (cd "$work/empty" && "$torva" "$option" >"$work/out.txt") || code=$?
  [ "$code" = 0 ] || { echo "FAIL: '$option' ended with $code"; exit 1; }
  diff -u "$work/help.txt" "$work/out.txt" || { echo "FAIL: option help for '$option'"; exit 1; }
done
code=0
(cd "$work/empty" && "$torva" /X /LOG >"$work/out.txt") || code=$?
[ "$code" = 1 ] || { echo "FAIL: without CONFIG.DAT the exit code was $code"; exit 1; }
grep -qxF "Error: Unable to locate or open CONFIG.DAT!" "$work/out.txt" ||
  { echo "FAIL: no CONFIG.DAT message:"; cat "$work/out.txt"; exit 1; }
[ -z "$(ls "$work/empty")" ] || { echo "FAIL: files written without a board"; exit 1; }

# --- first run: start-up lines, title, picker, stepping, item picker, ALT+X -----------
a=$(board a)
start_torva first "$a"
wait_for first "W W I V   N E T W O R K   P A C K E T   V I E W E R"
wait_row first 19 "TORVA 2.00ß"
wait_for first "TORVA.INI written.  Press any key..." # after the title's two seconds
[ -f "$a/TORVA.INI" ] || fail first "TORVA.INI was not created"
send first "Press ENTER when packet is selected, or ESC to exit" x
expected=("GWARnet          │ LOCAL.NET" "GWARnet          │ S40001.NET" "IceNET           │ P1.NET"
  "IceNET           │ P0-40-1.NET" "IceNET           │ UNWANTED.NET" "WWIVnet          │ P1.NET"
  "WWIVnet          │ P2.NET" "WWIVnet          │ S12.NET" "WWIVnet          │ DEAD.NET")
for i in "${!expected[@]}"; do
  row first $((9 + i)) | grep -qF -- "${expected[$i]}" || fail first "picker row $((9 + i)): ${expected[$i]}"
done
tm send-keys -t first Down Down Down Down Down
send first "1 of 20" Enter
wait_for first "Use cursor keys to step through packet"
step() { send first "$2 of 20" "$1"; }
step Up 2
step Down 1
step Down 20
step Home 1
step End 20
step PageDown 1
step PageUp 20
step Left 10
step Right 20
step KP7 1
step KP9 20
step KP4 10
step KP6 20
step KP8 1
step KP2 20
step KP3 1
# Refused keys (the low tone) and keys of no row leave the item where it is.
tm send-keys -t first Left KP4 KP3 Home KP5 z
step Up 2
tm send-keys -t first Up Up
wait_row first 9 "4 of 20"
send first "Use cursor pad keys to select item" M-i
row first 9 | grep -qF "4 │→26/0" || fail first "item picker not at item 4"
send first "Use cursor keys to step through packet" Down Down Enter
wait_row first 9 "6 of 20"
send first "Are you sure you want to exit TORVA? [y/n]" M-x
send first "Use cursor keys to step through packet" n
send first "Are you sure you want to exit TORVA? [y/n]" M-x
tm send-keys -t first y
final_screen first
for line in "■ File sharing/locking detected" "■ Reading CONFIG.DAT" "■ Reading NETWORKS.DAT" \
  "■ Searching for packets" "■ Reading REGIONS.DAT"; do
  capture first | grep -qxF -- "$line" || fail first "start-up line missing: $line"
done
no_work_files first "$a"

# --- editing: delete, restore, ranges, truncate, rewrite, ESC, ESC in the picker -----
b=$(board b)
p1=$b/WWIVNET/P1.NET
start_torva edit "$b"
to_picker edit
tm send-keys -t edit Down Down Down Down Down
send edit "1 of 20" Enter
wait_for edit "Use cursor keys to step through packet"
send edit "[Was 2/0]" M-d
send edit "│ Type   │ 2/0 " M-r
send edit "Perform mass-delete? [y/n]" C-d
send edit "Delete from item [1-20]: " y
send edit "Delete to item [1-20]: " 7 Enter
send edit "ARE YOU SURE? [y/n]" 3 Enter
send edit "Use cursor keys to step through packet" y
send edit "Go To Item [1-20]: " M-g
send edit "5 of 20" 5 Enter
wait_for edit "[Was 26/0]"
send edit "│ Type   │ 26/0 " M-r
send edit "Perform mass-restore? [y/n]" C-r
send edit "Restore from item [1-20]: " y
send edit "Restore to item [1-20]: " 3 Enter
send edit "Use cursor keys to step through packet" 4 Enter
send edit "Go To Item [1-20]: " M-g
send edit "18 of 20" 1 8 Enter
send edit "Truncate packet here? [y/n]" M-t
send edit "ARE YOU SURE? [y/n]" y
send edit "Use cursor keys to step through packet" y
send edit "Rewrite the current packet? [y/n]" M-c
send edit "Are you sure you want to rewrite this packet? [y/n]" y
row edit 21 | grep -qF "5 items will be PERMANENTLY deleted!" || fail edit "rewrite warning"
send edit "1 of 15" y
send edit "[Was 2/0]" M-d
send edit "Are you sure you want to change packets? [y/n]" Escape
row edit 21 | grep -qF "1 item will be PERMANENTLY deleted!" || fail edit "leave warning"
send edit "Use cursor pad keys to select packet" y
row edit 14 | grep -qF "→P1.NET" || fail edit "the picker does not mark the packet left"
no_work_files edit "$b"
send edit "Are you sure you want to exit to DOS? [y/n]" Escape
tm send-keys -t edit y
final_screen edit
no_work_files edit "$b"
# The packet is only free to read once the viewer has let it go.
[ "$(items "$p1")" = 14 ] && [ "$(deleted "$p1")" = 0 ] ||
  fail edit "P1.NET afterwards: $(items "$p1") items, $(deleted "$p1") deleted"

# --- a damaged packet with /LOG, repaired on loading; CTRL+F5 ends without a rewrite --
c=$(board c)
check=$c/WWIVNET/CHECK.NET
start_torva damaged "$c" /LOG
to_picker damaged
tm send-keys -t damaged End
wait_row damaged 17 "LOCAL.NET"
send damaged "WWIVnet          │ CHECK.NET" Up
# The repair stays in sight: the last recovery line with "Press any key...".
send damaged "Unable to recover!  Truncating here [24 bytes skipped]." Enter
wait_row damaged 22 "Press any key..."
send damaged "1 of 6" x
wait_for damaged "Use cursor keys to step through packet"
send damaged "2 of 6" Up
wait_for damaged "[MainType 65535]"
[ -f "$c/WWIVNET/CHECK.TRV" ] || fail damaged "no index file while the packet is loaded"
tm send-keys -t damaged C-F5
final_screen damaged
no_work_files damaged "$c"
"$pkt" check "$check" >"$work/check.txt" || fail damaged "not repaired: $(cat "$work/check.txt")"
[ "$(items "$check")" = 6 ] && [ "$(deleted "$check")" = 3 ] ||
  fail damaged "CHECK.NET after loading: $(items "$check") items, $(deleted "$check") deleted"
for reason in "[CHECK.NET] Byte 108 - Invalid list length" "[CHECK.NET] Byte 431 - Invalid main type" \
  "[CHECK.NET] Byte 548 - Deleted placeholder of 24 bytes written (file grew by 22 bytes)"; do
  grep -qF -- "$reason" "$c/ERRLOG.TRV" || fail damaged "ERRLOG.TRV lacks: $reason"
done

# --- CTRL+C while browsing -------------------------------------------------------------
d=$(board d)
start_torva brk "$d"
to_picker brk
send brk "1 of" Enter
wait_for brk "Use cursor keys to step through packet"
tm send-keys -t brk C-c
final_screen brk
no_work_files brk "$d"
[ ! -e "$d/ERRLOG.TRV" ] || fail brk "an error log without /LOG"
# --- TORVA_ASCII=1 in a UTF-8 locale: start-up lines, screens and final screen in ASCII --
e=$(board e)
start_torva ascii "$e" TORVA_ASCII=1
to_picker ascii
capture ascii | grep -qP '[^\x00-\x7f]' && fail ascii "non-ASCII screen with TORVA_ASCII=1"
send ascii "1 of" Enter
send ascii "Are you sure you want to exit TORVA? [y/n]" M-x
tm send-keys -t ascii y
wait_for ascii "EXIT=0"
capture ascii | grep -qF -- "* Reading CONFIG.DAT" || fail ascii "start-up line not in ASCII"
capture ascii | grep -qF -- "| TORVA 2.00B" || fail ascii "final screen not in ASCII"
capture ascii | grep -qP '[^\x00-\x7f]' && fail ascii "non-ASCII output with TORVA_ASCII=1"
echo "program e2e: all passed"
