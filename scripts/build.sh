#!/usr/bin/env bash
# Configures and builds into build/ (or $TORVA_BUILD_DIR).
set -eu
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${TORVA_BUILD_DIR:-build}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B "$build" -G Ninja -DTORVA_WERROR=$werror "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
