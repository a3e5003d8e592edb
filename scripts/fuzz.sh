#!/usr/bin/env bash
# Builds the fuzz targets (clang with libFuzzer, AddressSanitizer and UBSan) in build/fuzz and runs
# each one.
#   scripts/fuzz.sh [target...]    each target for FUZZ_SECONDS (default 600) seconds; inputs that
#                                  reach new code are kept in build/fuzz/found/<target>, crashes in
#                                  build/fuzz/crashes/ (move them into fuzz/corpus/<target> once fixed)
#   scripts/fuzz.sh --check        each target over its committed corpus, then a short run of
#                                  FUZZ_CHECK_SECONDS (default 5) seconds; what make test runs
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz
check=0
if [[ ${1:-} == --check ]]; then check=1; shift; fi

if [[ ! -f $build/CMakeCache.txt ]]; then
  # UBSan's function-type check is left out: clang 14 cannot emit its prologue data for the split
  # parts of a coroutine ("Cannot represent a difference across sections").
  flags="-O1 -g -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOVIK_FUZZ=ON \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" > "$build.configure.log" 2>&1 \
    || { cat "$build.configure.log"; exit 1; }
fi
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(bridge_arguments credential_blob request_head realtime_frames api_answers search_answers
    update_manifest semantic_version minisign_files zip_entry_names)
fi
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

# Leak checking is off as in the sanitizer test build: the fakes and caches live for the process.
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1
failed=()
for target in "${targets[@]}"; do
  program=$build/fuzz/fuzz_$target
  mkdir -p "$build/crashes"
  if ((check)); then
    scratch=$(mktemp -d)
    echo "=== fuzz $target: corpus ($(ls "fuzz/corpus/$target" | wc -l) inputs) and ${FUZZ_CHECK_SECONDS:-5} s"
    if ! "$program" -max_total_time="${FUZZ_CHECK_SECONDS:-5}" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$target-" "$scratch" "fuzz/corpus/$target" > "$build/$target.log" 2>&1; then
      tail -n 60 "$build/$target.log"
      failed+=("$target")
    else
      grep -E "^stat::number_of_executed_units" "$build/$target.log" || true
    fi
    rm -rf "$scratch"
  else
    mkdir -p "$build/found/$target"
    echo "=== fuzz $target for ${FUZZ_SECONDS:-600} s"
    if ! "$program" -max_total_time="${FUZZ_SECONDS:-600}" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$target-" "$build/found/$target" "fuzz/corpus/$target" 2>&1 | tail -n 40; then
      failed+=("$target")
    fi
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: FAILED ${failed[*]}"
  exit 1
fi
