#!/usr/bin/env bash
# Realtime link throughput: builds the bench module with emscripten and compares it in Chromium
# with the official socket.io-client on the same burst of events (BENCH_COUNT, BENCH_ROUNDS), each
# page taking BENCH_WARMUP untimed events first (default 20000; 0 times a cold start).
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
build=build/bench-realtime
if [ ! -f "$build/CMakeCache.txt" ]; then
  emcmake cmake -S bench/realtime -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j 2 --target tovik_realtime_bench
node bench/realtime/run.js "$PWD/$build"
