#!/usr/bin/env bash
# Searching as a sysop meets it: in tmux on a copy of the demo board, F10 sets a
# criterion, CTRL+RIGHT and CTRL+LEFT step through the matches and wrap, on the main
# screen and inside the text viewer, and mass delete limited to the matching items
# deletes exactly those (the file is checked afterwards); then torva-pkt search with its
# exit statuses, --count, --json, its one-line errors, and rewrite --delete-matching.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_programs
tmux_setup search
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

check() { "$@" || { echo "FAIL: $*"; exit 1; }; }
types() { "$pkt" scan --dry-run "$1" 2>/dev/null | awk '{print $2}' | tr '\n' ' '; }

"$pkt" demo-board "$work/b" >/dev/null
p1=$work/b/WWIVNET/P1.NET
# The mail items (main type 2) of WWIVnet's P1.NET are 1, 8, 10 and 11 of 20.
check [ "$(types "$p1")" = "2/0 26/0 26/0 26/0 26/0 26/0 26/0 2/0 7/0 2/0 2/1 3/2100 15/0 15/99 1/3 14/4 11/0 12/259 8/10 20/0 " ]

# --- the viewer: F10, stepping to matches, mass delete of matching items -------------
start_torva s "$work/b"
wait_for s "W W I V   N E T W O R K"
send s "TORVA.INI written.  Press any key..." x
send s "Use cursor pad keys to select packet" x
tm send-keys -t s Down Down Down Down Down
send s "1 of 20" Enter
wait_for s "Use cursor keys to step through packet"
send s "S E A R C H   F O R M" F10
tm send-keys -t s a 2 Enter
wait_for s "[A] Main Type  [2   ]"
send s "Use cursor keys to step through packet" Escape
# A key during the "Match found!" pause ends the pause, so each step waits for the prompt.
step() {
  send s "Item   │ $2 of 20 " "$1"
  wait_for s "Use cursor keys to step through packet"
}
step C-Right 8
step C-Right 10
step C-Right 11
step C-Right 1    # wraps to the first item
step C-Left 11    # and back past it to the last match
step C-Left 10
# Inside the text viewer the same keys step through the matches.
send s "Item # │ 10 of 20" Enter
send s "Item # │ 8 of 20" C-Left
send s "Item # │ 1 of 20" C-Left
send s "Item # │ 11 of 20" C-Left   # wraps to the last match
send s "Use cursor keys to step through packet" Escape
wait_for s "Item   │ 10 of 20 "      # STICKY_LIST is off: back where the viewer opened
send s "Perform mass-delete? [y/n]" C-d
send s "Delete from item [1-20]: " y
send s "Delete to item [1-20]: " 2 0 Enter
send s "Delete only items matching defined search form? [y/n]" 1 Enter
send s "ARE YOU SURE? [y/n]" y
send s "Use cursor keys to step through packet" y
send s "4 items will be PERMANENTLY deleted!" M-x
tm send-keys -t s y
wait_for s "EXIT=0"
check [ "$(types "$p1")" = "26/0 26/0 26/0 26/0 26/0 26/0 7/0 3/2100 15/0 15/99 1/3 14/4 11/0 12/259 8/10 20/0 " ]

# --- torva-pkt search ---------------------------------------------------------------
"$pkt" demo-board "$work/c" >/dev/null
p1=$work/c/WWIVNET/P1.NET
before=$(md5sum <"$p1")
code=0; "$pkt" search "$p1" --main-type 2 >"$work/out" || code=$?
check [ "$code" = 0 ]
check [ "$(awk '{print $1}' "$work/out" | tr '\n' ' ')" = "1 8 10 11 " ]
check [ "$("$pkt" search "$p1" --main-type '<=10' --count)" = 8 ]
check [ "$("$pkt" search "$p1" --main-type 2 --minor-type 1 --all --count)" = 1 ]
"$pkt" search "$p1" --subtype genchat --json-lines >"$work/out"
check [ "$(wc -l <"$work/out")" = 2 ]
check grep -qF '"number":2,' "$work/out"
check grep -qF '"name":"Post By Name [SubType GENCHAT]"' "$work/out"
code=0; "$pkt" search "$p1" --main-type 64 >"$work/out" || code=$?
check [ "$code" = 1 ] && check [ ! -s "$work/out" ]
for bad in "--main-type 99" "--main-type x" "--from 5@" "--from 65536@1" "--method 999" "--age >1000"; do
  code=0; "$pkt" search "$p1" $bad >"$work/out" 2>"$work/err" || code=$?
  check [ "$code" = 2 ]
  check [ "$(wc -l <"$work/err")" = 1 ]
  check grep -qF -- "${bad%% *}" "$work/err"
done
code=0; "$pkt" search "$work/none.net" --main-type 2 2>"$work/err" || code=$?
check [ "$code" = 2 ]
check [ "$(md5sum <"$p1")" = "$before" ]
check [ -z "$(find "$work/c" "$TMPDIR" -mindepth 1 \( -name '*.TRV' -o -name 'torva-pkt-*' \))" ]

# --- rewrite --delete-matching --------------------------------------------------------
code=0; "$pkt" rewrite "$p1" --main-type 2 >/dev/null 2>"$work/err" || code=$?
check [ "$code" = 2 ]   # criteria without --delete-matching change nothing
check [ "$(md5sum <"$p1")" = "$before" ]
"$pkt" rewrite "$p1" --delete-matching --main-type 2 >"$work/out" 2>/dev/null
check grep -qF "deleted 4 matching items" "$work/out"
check [ "$(types "$p1")" = "26/0 26/0 26/0 26/0 26/0 26/0 7/0 3/2100 15/0 15/99 1/3 14/4 11/0 12/259 8/10 20/0 " ]
"$pkt" rewrite "$p1" --delete-matching --delete 1-3 --subtype GENCHAT >"$work/out" 2>/dev/null
check grep -qF "deleted 1 matching item" "$work/out"
check [ "$("$pkt" search "$p1" --subtype GENCHAT --count)" = 1 ]
echo "search e2e: ok"
