#!/usr/bin/env bash
# The service under load on one node with SQLite, one with PostgreSQL and two with PostgreSQL and
# Redis, at rising rates until delivery latency passes 100 ms, with a profile of each saturated
# configuration's nodes (bench/load/run.js says what is measured). PostgreSQL and Redis are
# private servers on free ports, as in the service's cluster suite.
set -euo pipefail
cd "$(dirname "$0")/.."
node bench/load/run.js
