#!/usr/bin/env bash
# Runs the benchmarks and prints their tables. Not part of `make test`: figures are read, not asserted.
set -euo pipefail
cd "$(dirname "$0")/.."
bench/run-host.sh build/native
bench/run-idle.sh build/native
bench/run-desktop-latency.sh build/native
bench/run-memory.sh build/native
bench/run-day.sh build/native
if [ -x bench/run-realtime.sh ]; then
  bench/run-realtime.sh
fi
bench/run-conversation.sh
bench/run-load.sh
bench/run-search.sh
NODE_PATH=/usr/share/nodejs node bench/conversation/soak.js
