#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a fixed short time
# from the seed corpus in tools/fuzz/corpus. The fuzzers run side by side (each is one process
# on one core), so the pass takes about FUZZ_SECONDS in all. Exits non-zero on a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-10}
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S tools/fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! build_log=$(cmake --build build-fuzz -j "$(nproc)" 2>&1); then
  echo "$build_log" | tail -n 30
  echo "building the fuzz targets failed"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
names=()
pids=()
for target in save_loader:save content:content; do
  name=${target%%:*}
  mkdir "$work/$name"
  cp tools/fuzz/corpus/"${target##*:}"/* "$work/$name"/
  echo "fuzz_$name: ${seconds} s"
  # libFuzzer exits non-zero and leaves a crash-* file on any crash, leak or sanitizer finding.
  build-fuzz/fuzz_$name -max_total_time="$seconds" -max_len=65536 -artifact_prefix="build-fuzz/$name-" \
    "$work/$name" >"build-fuzz/$name.log" 2>&1 &
  names+=("$name")
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$name: $(tail -n 1 "build-fuzz/$name.log")"
  else
    tail -n 40 "build-fuzz/$name.log"
    echo "fuzz_$name found a crash; the input is in build-fuzz/$name-*"
    failed=1
  fi
done
exit "$failed"
