#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs the feed-reply fuzzer.
#   scripts/fuzz.sh [seconds]     default 60
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz

# Everything is instrumented for coverage and AddressSanitizer; the fuzzer target adds the driver.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCLIPVORA_FUZZERS=ON -DCLIPVORA_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address"
cmake --build "$build" --target reply_fuzzer

corpus="$build/corpus/reply"
mkdir -p "$corpus"
cp -n fuzz/corpus/reply/* "$corpus/"
"$build/fuzz/reply_fuzzer" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 "$corpus"
