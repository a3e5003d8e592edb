#!/usr/bin/env bash
# Runs the Windows layers' tests (build/windows, cross-built by `make windows`) under Wine, in one
# private prefix that exists only for this run: booted once, shared by every test program, removed
# at the end. No display is needed.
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
  rm -rf "$scratch"
}
trap finish EXIT

wineboot --init 2> /dev/null
wineserver -w
ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"
# Programs the tests started (installers, handlers) may finish before the prefix goes; ones that
# hang are stopped with the rest.
timeout 300 wineserver -w || true
