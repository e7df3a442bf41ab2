#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
#   scripts/test.sh              the ordinary build (build/)
#   scripts/test.sh --sanitize   the same built by clang under AddressSanitizer and UBSan (build-san/),
#                                with the fuzz targets, each run for a bounded time as a test
set -euo pipefail
cd "$(dirname "$0")/.."

# The plain build is configured as scripts/run.sh configures it; the sanitizer build keeps line
# tables only, which compiles markedly faster and keeps the suite quick on a small machine.
source scripts/lib/build.sh
build=build
extra=("${plain_build_options[@]}")
if [ "${1:-}" = "--sanitize" ]; then
  build=build-san
  # Coverage instrumentation everywhere lets the fuzz targets link against the same libraries.
  export CC=clang CXX=clang++
  extra=(-DCLIPVORA_SANITIZE=ON -DCLIPVORA_FUZZERS=ON -DCLIPVORA_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
         "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link" "-DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link"
         "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O0 -g1")
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
fi

bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja "${extra[@]}"
cmake --build "$build"
jobs=$(nproc)
cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300
