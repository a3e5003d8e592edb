#!/usr/bin/env bash
# Starts the reference service on loopback and the desktop program pointed at it.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${SERVICE_PORT:-8787}
node service/src/main.js --host 127.0.0.1 --port "$port" &
service=$!
trap 'kill $service 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break
  sleep 0.1
done
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
build/native/host/tovik "$@"
