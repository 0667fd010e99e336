#!/usr/bin/env bash
# Builds everything and runs every test: unit, screen, end-to-end and a short fuzz run.
set -eu
cd "$(dirname "$0")/.."
bash scripts/build.sh
build=${TORVA_BUILD_DIR:-build}
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
if [ -x scripts/fuzz.sh ]; then bash scripts/fuzz.sh; fi
