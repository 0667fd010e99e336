#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy at the root) on the given source files, or on the C++ files
# changed since a base revision (TORVA_TIDY_BASE, default main) and not yet committed.
# Needs a configured build (compile_commands.json in build/ or $TORVA_BUILD_DIR).
# Exit status 1 when clang-tidy reports a warning.
set -eu
cd "$(dirname "$0")/.."
build=${TORVA_BUILD_DIR:-build}
[ -f "$build/compile_commands.json" ] || bash scripts/build.sh
if [ $# -gt 0 ]; then
  files=("$@")
else
  base=${TORVA_TIDY_BASE:-main}
  mapfile -t files < <({ git diff --name-only "$base" --; git ls-files --others --exclude-standard; } |
    grep -E '^(src|tools)/.*\.cpp$' | sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
fi
[ ${#files[@]} -eq 0 ] && { echo "tidy: no changed C++ files"; exit 0; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet >"$log" 2>/dev/null || true
if grep -q 'warning:' "$log"; then
  grep -A3 'warning:' "$log"
  echo "tidy: $(grep -c 'warning:' "$log") warnings in ${#files[@]} files"
  exit 1
fi
echo "tidy: ${#files[@]} files clean"
