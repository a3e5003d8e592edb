#!/usr/bin/env bash
# One message's round trips inside the desktop program beside a plain socket.io-client page, under
# Xvfb on a free display with a private keyring. The program talks to the reference service on the
# port its build has compiled in (started here).
# Usage: bench/run-desktop-latency.sh [build folder, default build/native]   (BENCH_MESSAGES, default 50)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/native}")

"$root/host/tests/with-keyring.sh" "$root/bench/with-xvfb.sh" env NODE_PATH="$root/node_modules:/usr/share/nodejs" \
  node --experimental-websocket "$root/bench/desktop-latency.js" "$build/host/tovik"
