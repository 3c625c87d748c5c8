#!/usr/bin/env bash
# Crash and restart, full count: kills the saving scene and the headless game with SIGKILL at random
# moments on one data directory and checks every restart (tests/robustness/crash/CrashHarness.cpp).
# Then the game alone with a social SDK that never comes up: its analytics outbox must keep its bound.
#   scripts/crash.sh [CYCLES]    default 1000 (CI runs 50 and 10 from scripts/test.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cycles=${1:-1000}
"$root/scripts/setup.sh" asan
cmake --build "$root/build/asan" -j "$(nproc)" --target robustness_crash
"$root/build/asan/tests/robustness/robustness_crash" --cycles "$cycles"
"$root/build/asan/tests/robustness/robustness_crash" --cycles "$((cycles / 10))" --game-every 1 --social-never-ready 100
