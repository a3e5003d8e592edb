#!/usr/bin/env bash
# Runs every test: native unit and host tests (CTest), the host's Windows layers under Wine, the
# reference service's suites (on SQLite, then on PostgreSQL and Redis with the cluster suite), the
# end-to-end suites against the real WebAssembly build in Chromium, and the software update in the
# real desktop program.
set -uo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs

failed=()
logs=$(mktemp -d /tmp/tovik-test-logs.XXXXXX)
trap 'rm -rf "$logs"' EXIT
# Each group says how long it took, so that the cycle's cost can be read from its output; its
# output is kept too, for the digest of failures at the end.
run() {
  local name=$1 started=$SECONDS; shift
  echo "=== $name"
  if ! "$@" 2>&1 | tee "$logs/group.log"; then
    failed+=("$name")
    mv "$logs/group.log" "$logs/failed-${#failed[@]}.log"
  fi
  echo "=== $name: $((SECONDS - started)) s"
}

# What failed, at the end of the output where a reader of a long log looks first: each failing
# test's report (node's TAP blocks, CTest's list), bounded per group.
digest() {
  local i=1
  for name in "${failed[@]}"; do
    echo "--- $name"
    grep -E -A 24 '^\s*not ok |^The following tests FAILED|\(Failed\)|^FAIL' "$logs/failed-$i.log" | head -n 160
    i=$((i + 1))
  done
}

run "native and host tests" ctest --test-dir build/native --output-on-failure -j 2 --timeout 300
if [[ -d build/ui-sanitize ]]; then
  # Leak checking is off: stores and the program's long-lived effects live as long as the process.
  run "interface tests under sanitizers" env ASAN_OPTIONS=detect_leaks=0 \
    ctest --test-dir build/ui-sanitize --output-on-failure -j 2 --timeout 300
fi
# Each fuzz target over its committed corpus (inputs that once crashed included) and a few seconds
# more, so a regression in a decoder fails here.
run "fuzz targets" scripts/fuzz.sh --check
if [[ -d build/windows ]]; then
  run "Windows layers under Wine" scripts/windows-test.sh build/windows
fi
if compgen -G "service/test/*.test.js" > /dev/null; then
  run "reference service" node --test --test-concurrency=1 service/test/
  run "reference service on PostgreSQL and Redis, and a cluster of two nodes" scripts/test-cluster.sh
fi
if compgen -G "tests/e2e/*.test.js" > /dev/null; then
  run "end-to-end" node --test --test-concurrency=1 tests/e2e/
fi

# The update flow in the real program: two Debian packages built, one published, installed into a
# private root (never into this machine's packages) under Xvfb.
run "software update in the desktop program" host/tests/update/e2e/run.sh

if ((${#failed[@]})); then
  echo "=== what failed"
  digest
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all test groups passed"
