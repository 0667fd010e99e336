#!/usr/bin/env bash
# The terminal stays at the edge: only the ncurses backend may include curses.
set -eu
root=${1:-.}
hits=$(grep -rlE '#include *[<"](n?curses|ncursesw/)' "$root/src" "$root/tools" 2>/dev/null \
  | grep -vE '/src/screen/ncurses_[^/]*$' || true)
if [ -n "$hits" ]; then
  echo "curses included outside the terminal backend:"
  echo "$hits"
  exit 1
fi
echo "curses confined to the backend"
