#!/usr/bin/env bash
# Runs a command on a private session bus with an unlocked keyring (Secret Service), inside a
# temporary home, and removes it all afterwards. Usage: with-keyring.sh command [args...]
set -euo pipefail
scratch=$(mktemp -d /tmp/tovik-keyring.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM HUP  # so the clean-up above also runs when interrupted
mkdir -p "$scratch/home" "$scratch/data"
mkdir -m 700 "$scratch/runtime"
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime XDG_DATA_HOME=$scratch/data

# Without a display a locked collection cannot open a password dialog that would hang the test.
env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS dbus-run-session -- bash -c '
  set -euo pipefail
  bus() { dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "$@"; }
  printf %s tovik-test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  for _ in $(seq 1 100); do
    bus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
  done
  # The daemon outlives the session unless it is stopped by the PID the bus knows it by.
  daemon=$(bus org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk "/uint32/ {print \$2}")
  trap "kill $daemon 2>/dev/null || true" EXIT
  trap "exit 1" INT TERM HUP
  "$@"
' with-keyring "$@"
