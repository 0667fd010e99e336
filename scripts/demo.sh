#!/usr/bin/env bash
# Builds the two programs (not the tests), writes the demo board when it is missing, and
# starts TORVA in it.  With --wwiv5 (first) the board is laid out as WWIV 5 on Linux
# does (config.json, networks.json, lower-case names), in a directory of its own.
set -eu
cd "$(dirname "$0")/.."
kind=dos
if [ "${1:-}" = --wwiv5 ]; then
  kind=wwiv5
  shift
fi
bash scripts/deps.sh
build=${TORVA_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)" --target torva torva-pkt
build=$(cd "$build" && pwd)
if [ $kind = wwiv5 ]; then
  board=${TORVA_DEMO_DIR:-$HOME/torva-demo-wwiv5}
  [ -e "$board/config.json" ] || "$build/torva-pkt" demo-board --wwiv5 "$board"
else
  board=${TORVA_DEMO_DIR:-$HOME/torva-demo}
  [ -e "$board/CONFIG.DAT" ] || "$build/torva-pkt" demo-board "$board"
fi
# TORVA reads its help from the board's main directory; keep a sysop's edited copy.
if ! ls "$board" | grep -qix 'torva.hlp'; then
  cp data/TORVA.HLP "$board/TORVA.HLP"
fi
cd "$board"
exec "$build/torva" "$@"
