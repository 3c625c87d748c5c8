#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (build/fuzz) and runs each one on its corpus.
#   scripts/fuzz.sh [SECONDS]    seconds per target (default 600; CI runs 20)
# Targets run side by side, as many at once as there are CPUs. A target that crashes fails the run,
# and its input is copied into fuzz/corpus/<target>/ as crash-<hash>, where the seed replay test
# (tests/robustness, the normal sanitizer build) replays it from then on: commit it with the fix.
# New inputs the fuzzer finds stay in build/fuzz/corpus/ (merge them into fuzz/corpus/ by hand).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
build="$root/build/fuzz"
jobs=$(nproc)
((jobs > 8)) && jobs=8

# -O1: a third of -O3's build time on two cores, and every target still runs thousands of inputs a second.
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS= "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG" >/dev/null
cmake --build "$build" -j "$jobs"

targets=()
for dir in "$root"/fuzz/corpus/*/; do
  targets+=("$(basename "$dir")")
done

run_one() {
  local target=$1 work="$build/corpus/$1" artifacts="$build/artifacts/$1"
  mkdir -p "$work" "$artifacts"
  rm -f "$artifacts"/*
  "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" "$root/fuzz/corpus/$target" >"$build/$target.log" 2>&1
  local status=$?
  local rate
  rate=$(grep -o 'exec/s: [0-9]*' "$build/$target.log" | tail -1 | cut -d' ' -f2)
  local found=0
  for artifact in "$artifacts"/*; do
    [ -e "$artifact" ] || continue
    found=1
    cp "$artifact" "$root/fuzz/corpus/$target/crash-$(sha1sum "$artifact" | cut -c1-16)"
  done
  if ((status != 0 || found)); then
    echo "fuzz: $target FAILED (status $status); the input is in fuzz/corpus/$target/, the log in $build/$target.log"
    return 1
  fi
  echo "fuzz: $target ran ${seconds} s clean at ${rate:-?} executions per second"
}
export -f run_one
export build root seconds

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
