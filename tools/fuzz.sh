#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a fixed short time
# (about 20 s in all) from the seed corpus in tools/fuzz/corpus. Exits non-zero on a crash.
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
for target in save_loader:save content:content; do
  name=${target%%:*}
  seeds=tools/fuzz/corpus/${target##*:}
  work=$(mktemp -d)
  cp "$seeds"/* "$work"/
  echo "fuzz_$name: ${seconds} s"
  # libFuzzer exits non-zero and leaves a crash-* file on any crash, leak or sanitizer finding.
  if ! build-fuzz/fuzz_$name -max_total_time="$seconds" -max_len=65536 -artifact_prefix="build-fuzz/$name-" \
      "$work" >"build-fuzz/$name.log" 2>&1; then
    tail -n 40 "build-fuzz/$name.log"
    echo "fuzz_$name found a crash; the input is in build-fuzz/$name-*"
    rm -rf "$work"
    exit 1
  fi
  tail -n 1 "build-fuzz/$name.log"
  rm -rf "$work"
done
