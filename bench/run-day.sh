#!/usr/bin/env bash
# A day in an hour: the desktop program used as a person uses it, its memory sampled each minute,
# under Xvfb on a free display with a private keyring, against the reference service.
# Usage: bench/run-day.sh [build folder, default build/native]
#   (BENCH_DAY_MINUTES, default 60: a short run checks the script, the full hour gives the figure)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/native}")

"$root/host/tests/with-keyring.sh" "$root/bench/with-xvfb.sh" env NODE_PATH="$root/node_modules:/usr/share/nodejs" \
  node --experimental-websocket "$root/bench/day.js" "$build/host/tovik"
