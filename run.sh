#!/usr/bin/env bash
# Sets up (packages, configure, build) and plays Bull Run. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build >&2
exec build/src/app/bullrun "$@"
