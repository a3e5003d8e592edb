#!/usr/bin/env bash
# Prints the host benchmarks: the cost of one request for every embedded asset, and start-up to
# first paint with peak memory against the bare web-engine floor (under Xvfb, on a free display).
# Usage: bench/run-host.sh [build folder, default build/native] [runs, default 5]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/native}")
runs=${2:-5}

echo "== asset requests (lookup + brotli decode)"
"$build/bench/bench_asset_requests"

scratch=$(mktemp -d /tmp/tovik-bench.XXXXXX)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM HUP  # so the clean-up above also runs when interrupted
for _ in $(seq 1 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done

echo
echo "== start-up"
"$root/host/tests/with-keyring.sh" env DISPLAY=":$(head -n1 "$scratch/display")" NODE_PATH="$root/node_modules" \
  node --experimental-websocket "$root/bench/first-paint.js" "$build/host/tovik" "$build/bench/bench_minimal_webengine" "$runs"
