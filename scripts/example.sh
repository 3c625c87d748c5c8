#!/usr/bin/env bash
# Qarn as another game uses it: configures the framework alone (no game, tests, benchmarks or desktop
# host, so no GoogleTest, Google Benchmark, SDL2 or MPI), installs it into a temporary prefix, copies the
# example game (examples/tapcollect) out of the tree, builds it against the installed package alone and
# runs its test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
work=$(mktemp -d "${TMPDIR:-/tmp}/qarn-example-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The four packages are hidden from this configure, so that one a library target asked for would stop it.
cmake -S "$root" -B "$root/build/qarn" -G Ninja -DCMAKE_BUILD_TYPE=Release -DARMYBATTLE_GAME=OFF \
  -DARMYBATTLE_TESTS=OFF -DARMYBATTLE_BENCHMARKS=OFF -DARMYBATTLE_DESKTOP_HOST=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_DISABLE_FIND_PACKAGE_MPI=ON
cmake --build "$root/build/qarn" -j "$jobs"
cmake --install "$root/build/qarn" --prefix "$work/prefix"

cp -r "$root/examples/tapcollect" "$work/tapcollect"
cmake -S "$work/tapcollect" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$work/prefix"
cmake --build "$work/build" -j "$jobs"
ctest --test-dir "$work/build" --output-on-failure
