#!/usr/bin/env bash
# Sets up (packages, configure, build of the game alone) and plays Bull Run. Arguments go to
# the game; once the build is up to date, all that is printed is the game's own.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build --target bullrun >&2
exec build/src/app/bullrun "$@"
