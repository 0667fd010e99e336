#!/usr/bin/env bash
# Builds the fuzz targets with clang in their own build directory and runs them, one after
# the other, within a bounded total time (TORVA_FUZZ_SECONDS, default 60, shared evenly)
# on copies of their corpora in tests/fuzz/corpus/.  Prints one summary line per target;
# the whole build and fuzzer log only when something fails.
# Skips cleanly when clang or its fuzzer runtime is missing.
set -eu
cd "$(dirname "$0")/.."
seconds=${TORVA_FUZZ_SECONDS:-60}
build=${TORVA_FUZZ_BUILD_DIR:-build-fuzz}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, skipping"
  exit 0
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
  echo "fuzz: clang has no libFuzzer runtime, skipping"
  exit 0
fi
log=$probe/fuzz.log
failed() {
  echo "fuzz: $1; the log follows"
  cat "$log"
  exit 1
}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DTORVA_FUZZ=ON -DTORVA_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  >"$log" 2>&1 || failed "configuring failed"
targets="scan board"
cmake --build "$build" --target torva_fuzz_scan torva_fuzz_board -j"$(nproc)" >>"$log" 2>&1 ||
  failed "building the fuzzers failed"
share=$((seconds / 2 > 0 ? seconds / 2 : 1))
for target in $targets; do
  corpus="$probe/corpus-$target"
  mkdir -p "$corpus"
  cp tests/fuzz/corpus/"$target"/* "$corpus/"
  start=$(date +%s)
  "$build/tests/fuzz/torva_fuzz_$target" -max_total_time="$share" -max_len=4096 -timeout=20 \
    -artifact_prefix="$build/" -print_final_stats=1 "$corpus" >"$log.$target" 2>&1 || {
    cat "$log.$target" >>"$log"
    failed "the $target fuzzer found a fault (the input is in $build/)"
  }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log.$target" | tail -1)
  echo "fuzz $target: ${runs:-?} runs in $(($(date +%s) - start)) s, no fault found"
done
