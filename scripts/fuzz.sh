#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs one of them for longer than CI does.
#   scripts/fuzz.sh [target] [seconds]     default: every target, 60 s each
# Targets are the names in fuzz/CMakeLists.txt (reply, ...); each is seeded from fuzz/corpus/NAME.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
target=${1:-}
seconds=${2:-60}
build=build-fuzz

# Everything is instrumented for coverage and AddressSanitizer; each fuzzer target adds the driver.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCLIPVORA_FUZZERS=ON -DCLIPVORA_BENCHMARKS=OFF -DCLIPVORA_TESTS=OFF -DCLIPVORA_FUZZ_SECONDS="$seconds" \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address"
cmake --build "$build"
cd "$build" && ctest --output-on-failure -L fuzz ${target:+-R "^fuzz\\.$target\$"}
