#!/usr/bin/env bash
# The ncurses backend as a user meets it: termcheck runs in tmux (its own server),
# and capture-pane shows what reached the terminal.  Glyphs and colour pairs, the key
# texts of the keys tmux sends, the notice on a terminal below 80 x 24 and the redraw
# after growing back, the 8-colour and ASCII fallbacks, and a terminal restored after
# a normal end and after a crash; SIGINT, SIGTERM, SIGHUP and SIGQUIT arrive as
# CTRL+BREAK, so the program can end the normal way.
set -euo pipefail
bin=${TORVA_BIN_DIR:?}/tests/termcheck
[ -x "$bin" ] || { echo "termcheck not built: $bin"; exit 1; }
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tmux_setup term

# Starts termcheck with the given environment in a 100 x 30 session.
start() {
  local session=$1
  shift
  cat >"$work/$session.sh" <<SCRIPT
ulimit -c 0
env $* "$bin"
echo "EXIT=\$?"
echo "TTY \$(stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo|isig|ixon)' | tr '\n' ' ')"
sleep 600
SCRIPT
  tm new-session -d -s "$session" -x 100 -y 30 "bash $work/$session.sh"
  # Curses draws top to bottom, so once the last row is there the rest is too.
  wait_for "$session" "bottom row"
}

# The program has ended and the terminal is as it was: cooked mode, normal screen.
expect_restored() {
  local session=$1 code=$2
  wait_for "$session" "EXIT=$code"
  wait_for "$session" "TTY "
  local tty
  tty=$(capture "$session" | grep '^TTY ')
  for flag in icanon echo isig ixon; do
    grep -qw -- "$flag" <<<"$tty" || fail "$session" "stty lacks $flag: $tty"
    grep -qw -- "-$flag" <<<"$tty" && fail "$session" "stty has -$flag: $tty"
  done
  [ "$(tm display -p -t "$session" '#{alternate_on}')" = 0 ] || fail "$session" "still on the alternate screen"
  [ "$(tm display -p -t "$session" '#{cursor_flag}')" = 1 ] || fail "$session" "cursor still hidden"
}

glyphs='Boxes ╔═╗║╚╝┌─┐│└┘├┤┬┴┼ Blocks ░▒▓█▄▀▌▐ Signs ■ ∙ ☺ ♥'

# --- 16 colours, UTF-8 ---------------------------------------------------------------
start main TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8
capture main | grep -qxF -- "$glyphs" || fail main "glyph row"
[ "$(tm display -p -t main '#{alternate_on}')" = 1 ] || fail main "not on the alternate screen"

# Every foreground on every background, in PC order (blue is ANSI 4, red ANSI 1 ...).
ansi=(0 4 2 6 1 5 3 7)
hex=0123456789ABCDEF
for back in 0 1 2 3 4 5 6 7; do
  row=$(capture main -e | sed -n "$((3 + back))p")
  if [ "$back" -gt 0 ]; then
    grep -qF -- "[4${ansi[$back]}m" <<<"$row" || fail main "background $back missing"
  fi
  for fore in $(seq 0 15); do
    if [ "$fore" -lt 8 ]; then code=$((30 + ansi[fore])); else code=$((90 + ansi[fore - 8])); fi
    grep -qE -- "\[([0-9;]*;)?${code}m(.\[[0-9;]*m)?${back}${hex:$fore:1}" <<<"$row" ||
      fail main "colour $fore on $back (code $code) in: $row"
  done
done
capture main -e | sed -n 13p | grep -qF -- '[5m' || fail main "blink"

# Keys as tmux sends them, named by termcheck once decoded.
n=0
send_key() {
  n=$((n + 1))
  tm send-keys -t main "$1"
  wait_for main "Last key: $2  #$n"
}
send_key M-x 'ALT+X'
send_key C-Left 'CTRL+LEFT'
send_key C-Right 'CTRL+RIGHT'
send_key F1 'F1'
send_key F2 'F2'
# Mouse reports in the SGR form: a click, the same click again (a double click), the wheel.
send_raw() {
  n=$((n + 1))
  tm send-keys -t main -l "$1"
  wait_for main "Last key: $2  #$n"
}
send_raw $'\e[<0;10;5M\e[<0;10;5m' 'CLICK 5,10'
send_raw $'\e[<0;10;5M' 'DOUBLE CLICK 5,10'
send_raw $'\e[<65;10;5M' 'WHEEL DOWN'
send_key F10 'F10'
send_key Home 'HOME'
send_key End 'END'
send_key PageDown 'PGDN'
send_key PageUp 'PGUP'
send_key Escape 'ESC'
send_key KP7 "'7'"
send_key C-F5 'CTRL+F5'
send_key C-c 'CTRL+BREAK'
send_key C-o 'CTRL+O'
send_key C-s 'CTRL+S'
send_key C-v 'CTRL+V'
send_key Enter 'ENTER'
send_key BSpace 'BACKSPACE'
send_key M-w 'ALT+W'

# SIGINT from outside is a break, like CTRL+C typed.
n=$((n + 1))
kill -INT "$(capture main | sed -n 's/.*pid \([0-9][0-9]*\).*/\1/p' | head -1)"
wait_for main "Last key: CTRL+BREAK  #$n"

# Below 80 x 24: a notice that says how to leave, and keys are not acted on blindly;
# back: the screen again.
tm resize-window -t main -x 60 -y 20
wait_for main "at least 80 x 24"
wait_for main "or press CTRL+C to leave."
tm send-keys -t main z
tm resize-window -t main -x 100 -y 30
wait_for main "$glyphs"
wait_for main "Last key: CTRL+BREAK  #$n"
send_key a "'a'"

# 80 x 24: the screen of 25 rows without its bottom row, nothing scrolled.
tm resize-window -t main -x 80 -y 24
send_key Up 'UP'
[ "$(capture main | sed -n 1p | cut -c1-15)" = "TORVA termcheck" ] || fail main "80 x 24: first row moved"
capture main | grep -qF "bottom row" && fail main "80 x 24: row 25 drawn"

# Exactly 80 x 25: the bottom-right cell is drawn (the row that 24 rows left off comes
# back at once) and nothing scrolls.
tm resize-window -t main -x 80 -y 25
wait_for main "bottom row"
send_key Down 'DOWN'
[ "$(capture main | sed -n 1p | cut -c1-15)" = "TORVA termcheck" ] || fail main "80 x 25: first row moved"
capture main | sed -n 25p | grep -qE "^bottom row +#$" || fail main "80 x 25: bottom row"
tm resize-window -t main -x 100 -y 30

# A normal end leaves the last rows readable on the normal screen.
tm send-keys -t main q
expect_restored main 0
capture main | grep -qxF -- "$glyphs" || fail main "final screen not printed"
capture main | grep -qxF -- "termcheck done" || fail main "final line not printed"

# --- SIGTERM, SIGHUP, SIGQUIT: a break each, then the normal end ------------------------
start killed TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8
pid=$(capture killed | sed -n 's/.*pid \([0-9][0-9]*\).*/\1/p' | head -1)
[ -n "$pid" ] || fail killed "no pid"
n=0
for sig in TERM HUP QUIT; do
  n=$((n + 1))
  kill -"$sig" "$pid"
  wait_for killed "Last key: CTRL+BREAK  #$n"
done
tm send-keys -t killed q
expect_restored killed 0

# --- a crash ---------------------------------------------------------------------------
start crashed TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8
pid=$(capture crashed | sed -n 's/.*pid \([0-9][0-9]*\).*/\1/p' | head -1)
kill -SEGV "$pid"
expect_restored crashed 139

# --- 8 colours and no Unicode --------------------------------------------------------------
start plain TERM=screen LANG=C LC_ALL=C
capture plain | grep -q 'Signs . . o \*$' || fail plain "ASCII glyph row"
capture plain | grep -qP '[^\x00-\x7f]' && fail plain "non-ASCII output in the C locale"
capture plain -e | sed -n 3p | grep -qF -- '[1m' || fail plain "bright colours not bold"
tm send-keys -t plain F1
wait_for plain "Last key: F1  #1"
tm send-keys -t plain q
expect_restored plain 0
capture plain | grep -qF -- 'Blocks ######## Signs * . o *' || fail plain "final screen not in ASCII"
capture plain | grep -qP '[^\x00-\x7f]' && fail plain "non-ASCII final screen in the C locale"

# --- TORVA_ASCII=1 in a UTF-8 locale: bytes below 128 only, on the screen and after it -----
start ascii TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 TORVA_ASCII=1
capture ascii | grep -qF -- 'Boxes +=+|+++-+|+++++++ Blocks ######## Signs * . o *' ||
  fail ascii "ASCII glyph row"
capture ascii | grep -qP '[^\x00-\x7f]' && fail ascii "non-ASCII output with TORVA_ASCII=1"
tm send-keys -t ascii q
expect_restored ascii 0
capture ascii | grep -qF -- 'Boxes +=+|+++-+|+++++++ Blocks ######## Signs * . o *' ||
  fail ascii "final screen not the same ASCII"
capture ascii | grep -qP '[^\x00-\x7f]' && fail ascii "non-ASCII final screen with TORVA_ASCII=1"

echo "terminal e2e: all checks passed"
