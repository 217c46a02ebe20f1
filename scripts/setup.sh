#!/usr/bin/env bash
# Shared set-up for run.sh and test.sh: installs missing Debian packages (skipped entirely
# when all are present), then configures and builds one build folder incrementally. Quiet when
# there is nothing to build; when there is, one line says so, and only a failed build shows
# the compiler's output.
# Usage: scripts/setup.sh BUILD_DIR [--target TARGET] [extra cmake -D options...]
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake g++ ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libepoxy-dev libglm-dev nlohmann-json3-dev libbullet-dev libstb-dev
  fonts-wqy-microhei libopenal-dev libfmt-dev ccache clang libclang-rt-14-dev lld
  xvfb xdotool imagemagick)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build_dir=$1; shift
targets=()
what="everything"
if [ "${1:-}" = "--target" ]; then
  targets=(--target "$2")
  what=$2
  shift 2
fi
jobs=$(nproc)
[ -f "$build_dir/build.ninja" ] || echo "Configuring $build_dir/ ..."
# Configuring an existing folder again is quick and picks up changed options.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null

# ninja's progress lines become one "Building" line, and only when something is built; an up-
# to-date build prints nothing. Everything else (warnings, errors, the failed command) shows.
if ! cmake --build "$build_dir" -j "$jobs" "${targets[@]}" 2>&1 | awk -v what="$what" -v dir="$build_dir" '
    /^\[[0-9]+\/[0-9]+\] Re-checking globbed directories/ { next }
    /^\[[0-9]+\/[0-9]+\] / { if (!said) { print "Building " what " in " dir "/ ..."; said = 1; fflush() } next }
    /^ninja: no work to do/ || /^-- / { next }
    { print; fflush() }'; then
  echo "The build of $what in $build_dir/ failed; the errors are above."
  exit 1
fi
