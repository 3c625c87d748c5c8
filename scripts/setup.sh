#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with, then configures a build.
#   scripts/setup.sh [debug|asan|release]   (default: release)
# Packages already present are skipped; apt runs through sudo when not root.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core libimgui-dev
  librecast-dev nlohmann-json3-dev libssl-dev libsqlite3-dev
  libcurl4-openssl-dev libzip-dev zipcmp zipmerge ziptool
  libfmt-dev libcli11-dev libcpp-httplib-dev
  libglm-dev libstb-dev libtweeny-dev
  libopenmpi-dev openmpi-bin libtbb-dev
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

kind=${1:-release}
root=$(cd "$(dirname "$0")/.." && pwd)
case "$kind" in
  release) cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release ;;
  debug) cmake -S "$root" -B "$root/build/debug" -G Ninja -DCMAKE_BUILD_TYPE=Debug ;;
  asan) cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DARMYBATTLE_SANITIZE=ON ;;
  *) echo "setup: unknown build kind '$kind' (release, debug or asan)" >&2; exit 2 ;;
esac
