#!/usr/bin/env bash
# The soak, full count: the headless bot plays 5,000 levels on one data directory (Release build, so
# that resident memory is the program's own); fails when memory grows more than 10 %, anything is
# logged as an error, or the stored record disagrees with the bot's account
# (tests/robustness/soak/Soak.cpp).
#   scripts/soak.sh [LEVELS]    default 5000 (CI runs a short soak from scripts/test.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
levels=${1:-5000}
"$root/scripts/setup.sh" release
cmake --build "$root/build/release" -j "$(nproc)" --target robustness_soak
exec "$root/build/release/tests/robustness/robustness_soak" --levels "$levels"
