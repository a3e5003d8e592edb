#!/usr/bin/env bash
# Prints the host benchmarks: the cost of one request for every embedded asset, then start-up, idle
# CPU and memory of the first screen against the bare web-engine floor (under Xvfb, private keyring).
# Usage: bench/run-host.sh [build folder, default build/native] [runs, default 3]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/native}")
runs=${2:-3}

echo "== asset requests (lookup + brotli decode)"
"$build/bench/bench_asset_requests"

echo
echo "== start-up, idle and memory"
"$root/host/tests/with-keyring.sh" "$root/bench/with-xvfb.sh" env NODE_PATH="$root/node_modules" \
  node --experimental-websocket "$root/bench/start-up.js" "$build/host/tovik" "$build/bench/bench_minimal_webengine" "$runs"
