#!/usr/bin/env bash
# Sets up (packages, configure, build) and runs every test: the sanitizer build, a short fuzzing
# pass and the normal build. ctest's summary of the normal build comes last.
set -euo pipefail
cd "$(dirname "$0")"
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
jobs=$(nproc)

# The sanitizer build is for finding faults, not for speed: -Og and line tables only (about half
# the compile time of -O1, and the tests run as fast), and only what its tests run: no
# benchmarks, no tools (docs/build.md).
scripts/setup.sh build-asan -DBR_SANITIZE=ON -DBR_BENCH=OFF -DBR_TOOLS=OFF -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-Og -g1"

# The normal build compiles at the lowest priority while the sanitizer tests and the fuzzers
# run: those leave cores idle (tests that wait on a window or a child process, the last long
# tests, the fuzz build's links) and the build takes up that time. Its output comes after them.
# It runs in a process group of its own, so that leaving early stops all of it. Line tables only
# (-g1) for the game's code too: a fifth off the build, and backtraces keep file and line.
normal_log=$(mktemp)
set -m
nice -n 19 scripts/setup.sh build "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >"$normal_log" 2>&1 &
normal_build=$!
set +m
trap 'kill -- -"$normal_build" 2>/dev/null || true; rm -f "$normal_log"' EXIT

echo "== sanitizer build =="
# The software renderer draws on the calling thread (LP_NUM_THREADS=0): with its worker threads
# alive at exit the leak checker's thread stop crashed now and then ("Tracer caught signal 11")
# and failed a test whose own checks had passed (docs/build.md).
LP_NUM_THREADS=0 ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 300 -LE slow

if [ -x tools/fuzz.sh ]; then
  echo "== fuzzing =="
  tools/fuzz.sh
fi

normal_ok=0
wait "$normal_build" || normal_ok=$?
cat "$normal_log"
[ "$normal_ok" -eq 0 ] || exit 1
echo "== tests =="
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300
