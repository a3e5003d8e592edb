#!/usr/bin/env bash
# Runs a command under a fresh Xvfb on a free display and stops it afterwards. Inside
# host/tests/with-keyring.sh, which clears DISPLAY and gives the programs a private home.
# Usage: bench/with-xvfb.sh command [args...]
set -euo pipefail
scratch=$(mktemp -d /tmp/tovik-bench.XXXXXX)
# No reset when the last client leaves: the benchmarks start one program after another, and a
# program that connected during a reset failed with "could not connect to display" on a busy machine.
Xvfb -displayfd 3 -noreset -screen 0 1600x1000x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM HUP  # so the clean-up above also runs when interrupted
for _ in $(seq 1 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$scratch/display")"
# The display number can be written before the server takes connections on a busy machine.
for _ in $(seq 1 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
xwininfo -root >/dev/null 2>&1 || { echo "Xvfb on $DISPLAY takes no connections:" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
status=0
"$@" || status=$?
if [ $status -ne 0 ] || ! kill -0 $xvfb 2>/dev/null; then echo "Xvfb on $DISPLAY said:" >&2; cat "$scratch/xvfb.log" >&2; fi
exit $status
