#!/usr/bin/env bash
# Runs the Windows layers' tests (build/windows, cross-built by `make windows`) under Wine, in one
# private prefix that exists only for this run: booted once, shared by every test program, removed
# at the end. Wine's desktop, whose notification area the notifier's layer talks to, is drawn on
# an Xvfb of this run's own.
# Usage: scripts/windows-test.sh [build folder] [further ctest arguments, e.g. -V -R layers]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows}
shift || true

scratch=$(mktemp -d -t tovik-wine.XXXXXX)
export WINEPREFIX=$scratch/prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko (nothing here needs them; wineboot would offer to install them), and no
# debugger: a crash ends the program at once instead of waiting in winedbg.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
unset DISPLAY WAYLAND_DISPLAY

finish() {
  # Whatever a failed test left running must not outlive the prefix.
  wineserver -k 2> /dev/null || true
  [ -n "${xvfb:-}" ] && { kill "$xvfb" 2> /dev/null || true; wait "$xvfb" 2> /dev/null || true; }
  rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$scratch/display" 2> "$scratch/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$scratch/display")"

wineboot --init 2> /dev/null
wineserver -w
ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"
# Programs the tests started (installers, handlers) may finish before the prefix goes; ones that
# hang are stopped with the rest.
timeout 300 wineserver -w || true
