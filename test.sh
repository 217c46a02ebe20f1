#!/usr/bin/env bash
# Sets up (packages, configure, build) and runs every test: the normal build, the
# sanitizer build and a short fuzzing pass. ctest's summary of the normal build comes last.
set -euo pipefail
cd "$(dirname "$0")"
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
jobs=$(nproc)

# The sanitizer build is for finding faults, not for speed: -Og and line tables only (about half
# the compile time of -O1, and the tests run as fast), and only what its tests run: no
# benchmarks, no tools (docs/build.md).
scripts/setup.sh build-asan -DBR_SANITIZE=ON -DBR_BENCH=OFF -DBR_TOOLS=OFF -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-Og -g1"
echo "== sanitizer build =="
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 300 -LE slow

if [ -x tools/fuzz.sh ]; then
  echo "== fuzzing =="
  tools/fuzz.sh
fi

scripts/setup.sh build
echo "== tests =="
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300
