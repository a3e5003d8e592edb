#!/usr/bin/env bash
# Memory of the desktop program over a long run with a conversation receiving a message every
# second, under Xvfb on a free display with a private keyring, against the reference service.
# Usage: bench/run-memory.sh [build folder, default build/native]   (BENCH_MEMORY_MINUTES, default 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/native}")

"$root/host/tests/with-keyring.sh" "$root/bench/with-xvfb.sh" env NODE_PATH="$root/node_modules:/usr/share/nodejs" \
  node --experimental-websocket "$root/bench/memory-run.js" "$build/host/tovik"
