#!/usr/bin/env bash
# Builds the game (installing missing packages first) and runs it: in a window when there is a
# display, otherwise headless. Extra arguments go to the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" release
cmake --build "$root/build/release" -j "$(nproc)" --target armybattle
game="$root/build/release/app/armybattle"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$game" "$@"
fi
echo "No display found: the headless bot plays three levels instead (in a window: $game)" >&2
exec "$game" --headless --bot --levels 3 "$@"
