#!/usr/bin/env bash
# The conversation benchmarks in Chromium against the reference service, on the port the
# WebAssembly build has compiled in (build it first: make wasm): opening a long conversation
# against a plain-JavaScript floor (BENCH_ROUNDS), and one message's round trips against a
# socket.io-client page (BENCH_MESSAGES); switching among twenty conversations at the 99th
# percentile (BENCH_OPENS, BENCH_RUNS); and starting with a backlog of messages waiting against
# the same start with none (BENCH_START_ROUNDS).
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
node bench/conversation/open.js
echo
node bench/conversation/latency.js
echo
node bench/conversation/switching.js
echo
node bench/backlog-start.js
