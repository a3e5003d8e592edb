#!/usr/bin/env bash
# CPU while idle with a conversation open in the desktop program, beside the bare web-engine window
# with a focused text field, under Xvfb on a free display with a private keyring. The program talks
# to the reference service on the port its build has compiled in (started here).
# Usage: bench/run-idle.sh [build folder, default build/native]   (BENCH_IDLE_SECONDS, default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/native}")

scratch=$(mktemp -d /tmp/tovik-bench.XXXXXX)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM HUP  # so the clean-up above also runs when interrupted
for _ in $(seq 1 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done

"$root/host/tests/with-keyring.sh" env DISPLAY=":$(head -n1 "$scratch/display")" NODE_PATH="$root/node_modules:/usr/share/nodejs" \
  node --experimental-websocket "$root/bench/idle-cpu.js" "$build/host/tovik" "$build/bench/bench_minimal_webengine"
