#!/usr/bin/env bash
# The reference service past one machine: every suite of the service once more with a private
# PostgreSQL server as the store and a private Redis for the live state (as one node of a
# cluster), then the cluster suite, which starts its own PostgreSQL, Redis, two nodes and nginx.
# The servers are Debian's postgresql, redis-server and nginx (scripts/setup.sh), run privately
# on free loopback ports; no service of the machine is touched.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
node service/cluster-test/withBackends.js node --test --test-concurrency=1 service/test/ || status=1
node --test --test-concurrency=1 service/cluster-test/ || status=1
exit $status
