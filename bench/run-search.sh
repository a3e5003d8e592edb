#!/usr/bin/env bash
# Search over 100,000 messages at the reference service: the answer time of each kind of query
# (bench/search/run.js says what is measured).
set -euo pipefail
cd "$(dirname "$0")/.."
node bench/search/run.js
