#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" asan
jobs=$(nproc)
cmake --build "$root/build/asan" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs" --timeout 600

# The framework installed on its own, and the example game built on the installed package.
"$root/scripts/example.sh"

# Robustness, CI's share (full counts: scripts/crash.sh, scripts/soak.sh, scripts/fuzz.sh; see tests/robustness).
"$root/build/asan/tests/robustness/robustness_crash" --cycles 50
"$root/build/asan/tests/robustness/robustness_crash" --cycles 10 --game-every 1 --social-never-ready 80
# No quarantine for the soak: freed memory must be reused for resident memory to mean anything.
ASAN_OPTIONS=$ASAN_OPTIONS:quarantine_size_mb=0 "$root/build/asan/tests/robustness/robustness_soak" --levels 30 --report-every 0
"$root/scripts/fuzz.sh" 20

# The page: built with emscripten (its libraries once, cached outside the clone) and played in Debian's
# headless Chromium as a phone (tests/web).
ARMYBATTLE_WEB_JOBS=${ARMYBATTLE_WEB_JOBS:-$jobs} "$root/scripts/web.sh"
web=$root/build/web
/usr/bin/python3 "$root/tests/web/play_test.py" "$web"
/usr/bin/python3 "$root/tests/web/store_test.py" "$web/tests" "$root/build/asan/app/armybattle"
/usr/bin/python3 "$root/tests/web/web_client_test.py" "$web/tests"
coproc page_server { exec /usr/bin/python3 "$root/platform/web/serve.py" "$web" 0; }
read -r page_url <&"${page_server[0]}"
page_status=0
/usr/bin/python3 "$root/tests/web/page_test.py" "$page_url" || page_status=$?
/usr/bin/python3 "$root/tests/web/sound_test.py" "$page_url" || page_status=$?
kill "$page_server_PID"
exit "$page_status"
