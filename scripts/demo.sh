#!/usr/bin/env bash
# Builds the two programs (not the tests), writes the demo board when it is missing, and
# starts TORVA in it.
set -eu
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${TORVA_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)" --target torva torva-pkt
build=$(cd "$build" && pwd)
board=${TORVA_DEMO_DIR:-$HOME/torva-demo}
if [ ! -e "$board/CONFIG.DAT" ]; then
  "$build/torva-pkt" demo-board "$board"
fi
# TORVA reads its help from the board's main directory; keep a sysop's edited copy.
if ! ls "$board" | grep -qix 'torva.hlp'; then
  cp data/TORVA.HLP "$board/TORVA.HLP"
fi
cd "$board"
exec "$build/torva" "$@"
