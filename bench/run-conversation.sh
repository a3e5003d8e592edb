#!/usr/bin/env bash
# The conversation benchmarks in Chromium against the reference service, on the port the
# WebAssembly build has compiled in (build it first: make wasm): opening a long conversation
# against a plain-JavaScript floor (BENCH_ROUNDS), and one message's round trips against a
# socket.io-client page (BENCH_MESSAGES).
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
node bench/conversation/open.js
echo
node bench/conversation/latency.js
