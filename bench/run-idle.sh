#!/usr/bin/env bash
# CPU while idle with a conversation open in the desktop program, beside the bare web-engine window
# with a focused text field, under Xvfb on a free display with a private keyring. The program talks
# to the reference service on the port its build has compiled in (started here).
# Usage: bench/run-idle.sh [build folder, default build/native]   (BENCH_IDLE_SECONDS, default 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/native}")

"$root/host/tests/with-keyring.sh" "$root/bench/with-xvfb.sh" env NODE_PATH="$root/node_modules:/usr/share/nodejs" \
  node --experimental-websocket "$root/bench/idle-cpu.js" "$build/host/tovik" "$build/bench/bench_minimal_webengine"
