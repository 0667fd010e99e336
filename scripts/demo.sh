#!/usr/bin/env bash
# Builds TORVA, writes the demo board when it is missing, and starts TORVA in it.
set -eu
cd "$(dirname "$0")/.."
bash scripts/build.sh
build=$(cd "${TORVA_BUILD_DIR:-build}" && pwd)
board=${TORVA_DEMO_DIR:-$HOME/torva-demo}
if [ ! -e "$board/CONFIG.DAT" ]; then
  "$build/torva-pkt" demo-board "$board"
fi
cd "$board"
exec "$build/torva" "$@"
