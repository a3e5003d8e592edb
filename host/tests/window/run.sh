#!/usr/bin/env bash
# Runs the window tests: the real program under Xvfb on a free display, with a private keyring on
# a private session bus (where the notification tests start a notification service of their own),
# driven over the DevTools Protocol; the signed-in tests start the reference service too.
# Usage: run.sh <path to tovik>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
scratch=$(mktemp -d /tmp/tovik-window.XXXXXX)

# -noreset: programs start and stop one after another here; without it the server resets when
# the last one leaves, and a program starting meanwhile cannot connect.
Xvfb -displayfd 3 -noreset -screen 0 1600x1000x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM HUP  # so the clean-up above also runs when interrupted
for _ in $(seq 1 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
display=":$(head -n1 "$scratch/display")"

"$here/../with-keyring.sh" env DISPLAY="$display" TOVIK_PROGRAM="$program" \
  TOVIK_RECORD_BROWSER="$here/record-browser.sh" TOVIK_OPENED_LOG="$scratch/opened" \
  TOVIK_UI_DIST="${TOVIK_UI_DIST:-$root/build/wasm/dist}" NODE_PATH="$root/node_modules" \
  TOVIK_SCREENSHOTS="${TOVIK_SCREENSHOTS:-$root/build/screenshots}" \
  TOVIK_NOTIFICATION_SERVER="${TOVIK_NOTIFICATION_SERVER:-$(dirname "$program")/tests/tovik_notification_server}" \
  node --experimental-websocket --test --test-concurrency=1 "$here"/*.test.js
