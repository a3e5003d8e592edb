#!/usr/bin/env bash
# Runs the desktop-program end-to-end tests: the real program under Xvfb on a free display, with a
# private keyring, against the reference service. Usage: run.sh <path to tovik>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
scratch=$(mktemp -d /tmp/tovik-host-e2e.XXXXXX)

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 1 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
display=":$(head -n1 "$scratch/display")"

# The keyring wrapper and the program driver are the host's own test fixtures.
"$root/host/tests/with-keyring.sh" env DISPLAY="$display" TOVIK_PROGRAM="$program" NODE_PATH="$root/node_modules" \
  node --experimental-websocket --test --test-concurrency=1 "$here"/*.test.js
