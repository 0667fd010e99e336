#!/usr/bin/env bash
# Builds the packet-scan fuzzer with clang in its own build directory and runs it for a
# bounded time (TORVA_FUZZ_SECONDS, default 60) on a copy of the corpus in tests/fuzz/.
# Prints one summary line; the whole build and fuzzer log only when something fails.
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
cmake --build "$build" --target torva_fuzz_scan -j"$(nproc)" >>"$log" 2>&1 ||
  failed "building the fuzzer failed"
corpus="$probe/corpus"
mkdir -p "$corpus"
cp tests/fuzz/corpus/* "$corpus/"
start=$(date +%s)
"$build/tests/fuzz/torva_fuzz_scan" -max_total_time="$seconds" -max_len=4096 -timeout=20 \
  -print_final_stats=1 "$corpus" >>"$log" 2>&1 || failed "the fuzzer found a fault"
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
echo "fuzz: ${runs:-?} runs in $(($(date +%s) - start)) s, no fault found"
