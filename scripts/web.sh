#!/usr/bin/env bash
# Builds the game for the browser with Debian's emscripten into build/web/ (index.html, .js, .wasm, the
# packaged assets and fonts, the manifest, icons and service worker, each beside its gzip and Brotli).
#   scripts/web.sh [--development] [--serve [PORT]]
#       --serve: afterwards serve build/web on 127.0.0.1 (default 8020), precompressed;
#       --development: a page that takes the development-host role from its address (?dev-host)
#   scripts/web.sh --libraries          only fetch and build the third-party libraries
# Every third-party library is built from its Debian source package, at the version the native build
# uses, once, into a cache outside the clone ($XDG_CACHE_HOME or ~/.cache), one folder per library keyed
# by its version, its build flags and the compiler. Nothing else is downloaded: emscripten's ports are
# never used, and its own frozen system-library cache stays where Debian put it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/armybattle-web
jobs=${ARMYBATTLE_WEB_JOBS:-4}
serve=0
port=8020
libraries_only=0
development=false
while (($#)); do
  case "$1" in
    --serve)
      serve=1
      if [[ ${2:-} =~ ^[0-9]+$ ]]; then port=$2; shift; fi
      ;;
    --libraries) libraries_only=1 ;;
    --development) development=true ;;
    *) echo "web: unknown option '$1' (--development, --serve [PORT], --libraries)" >&2; exit 2 ;;
  esac
  shift
done

# emscripten's tools run on Node; Debian's node-acorn lives here even when another node is first on PATH.
export NODE_PATH=/usr/share/nodejs

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt_env=(env DEBIAN_FRONTEND=noninteractive)

# --- set-up: packages and the deb-src entry ----------------------------------------------------------
web_packages=(emscripten dpkg-dev tcl python3 chromium chromium-driver python3-selenium binaryen brotli librsvg2-bin
  python3-fonttools)
missing=()
for p in "${web_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "web: installing ${missing[*]}"
  "${sudo[@]}" "${apt_env[@]}" apt-get update -q
  "${sudo[@]}" "${apt_env[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The source packages come from the same suites as the binary ones: copy the system's deb822 entries
# with the type changed, once.
if ! grep -rqs '^ *\(Types:.*deb-src\|deb-src\)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    src_list=/etc/apt/sources.list.d/armybattle-deb-src.sources
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${sudo[@]}" tee "$src_list" >/dev/null
  else
    src_list=/etc/apt/sources.list.d/armybattle-deb-src.list
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list | "${sudo[@]}" tee "$src_list" >/dev/null
  fi
  echo "web: added deb-src entries ($src_list)"
  "${sudo[@]}" "${apt_env[@]}" apt-get update -q
fi

# The source versions to try for a library, best first: the one the installed native development
# package was built from, then (when the archive no longer carries it, e.g. after a security update)
# the others the archive lists, newest first; the native build moves to those on its next upgrade.
source_versions() {
  local name=$1 binary=$2 native listed
  native=$(dpkg-query -W -f='${source:Version}' "$binary")
  listed=$(apt-cache showsrc "$name" | sed -n 's/^Version: //p' | sort -u)
  grep -qxF "$native" <<<"$listed" && echo "$native"
  grep -vxF "$native" <<<"$listed" | sort -rV || true
}

# fetch_source SOURCE-PACKAGE NATIVE-BINARY-PACKAGE: unpacks the source into $cache/src and prints its folder.
fetch_source() {
  local name=$1 version dir versions
  versions=$(source_versions "$1" "$2")
  for version in $versions; do
    dir=$cache/src/$name-${version#*:}
    [ -f "$dir/.unpacked" ] && { echo "$dir"; return; }
  done
  for version in $versions; do
    dir=$cache/src/$name-${version#*:}
    rm -rf "$dir" "$dir.tmp"
    mkdir -p "$dir.tmp"
    if (cd "$dir.tmp" && apt-get source -q --download-only "$name=$version" >&2 &&
      dpkg-source --no-check -x ./*.dsc unpacked >&2); then
      mv "$dir.tmp/unpacked" "$dir"
      rm -rf "$dir.tmp"
      touch "$dir/.unpacked"
      [ "$version" = "$(dpkg-query -W -f='${source:Version}' "$2")" ] ||
        echo "web: $name: the native build's source is gone from the archive, using $version" >&2
      echo "$dir"
      return
    fi
    rm -rf "$dir.tmp"
  done
  echo "web: the archive serves no source of $name (tried: $(echo $versions))" >&2
  return 1
}

# require_source SOURCE-PACKAGE NATIVE-BINARY-PACKAGE: fetch_source, or stop the build naming the library.
require_source() {
  fetch_source "$@" || { echo "web: the web build cannot go on without $1" >&2; return 1; }
}

# vendored_source NAME TARBALL SHA256: where the archive serves no source, the checked tarball from the
# shared vendor folder (beside the clone), unpacked into $cache/src. The digest is the repository's own,
# so a tarball that was swapped or damaged is refused, never built.
vendor=${ARMYBATTLE_VENDOR_DIR:-$root/../shared/vendor}
vendored_source() {
  local name=$1 tarball=$vendor/$2 digest=$3 dir=$cache/src/${2%.tar.gz}-vendored actual
  [ -f "$dir/.unpacked" ] && { echo "$dir"; return; }
  [ -f "$tarball" ] || { echo "web: no vendored source of $name either ($tarball is missing)" >&2; return 1; }
  actual=$(sha256sum "$tarball" | cut -d' ' -f1)
  if [ "$actual" != "$digest" ]; then
    echo "web: $tarball has sha256 $actual, not $digest: refused" >&2
    return 1
  fi
  rm -rf "$dir" "$dir.tmp"
  mkdir -p "$dir.tmp"
  tar -xzf "$tarball" -C "$dir.tmp" --strip-components=1 --no-same-owner >&2
  mv "$dir.tmp" "$dir"
  touch "$dir/.unpacked"
  echo "$dir"
}

# --- the third-party libraries, each built once into its own cached prefix ---------------------------
# All of its output is read: `head` would close the pipe while emcc still writes, and emcc then fails.
emcc_version=$(emcc --version | sed -n 1p)
# Built for size: the page's download is most of its start-up, and the libraries' hot paths are few.
opt_flags="-Os"
mkdir -p "$cache/lib" "$cache/logs"

# library_prefix NAME SOURCE-DIR FLAGS-TEXT BUILDER [DEPENDENCY-PREFIX ...]: sets prefix_NAME to the
# cached prefix for this exact source, its flags, the compiler, its build steps and its dependencies.
library_prefix() {
  local name=$1 src=$2 flags=$3 builder=$4
  shift 4
  local key
  key=$(printf '%s\n' "$(basename "$src")" "$flags" "$opt_flags" "$emcc_version" "$(declare -f "$builder")" "$@" |
    sha256sum | cut -c1-12)
  printf -v "prefix_$name" '%s' "$cache/lib/$(basename "$src")-$key"
  printf -v "builder_$name" '%s' "$builder"
  printf -v "source_$name" '%s' "$src"
}

# build_library NAME: runs the library's builder (SOURCE-DIR BUILD-DIR PREFIX) unless its prefix is built.
build_library() {
  local name=$1 prefix_var=prefix_$1 builder_var=builder_$1 source_var=source_$1
  local prefix=${!prefix_var} builder=${!builder_var} src=${!source_var}
  [ -f "$prefix/.built" ] && return
  echo "web: building $(basename "$src") (log: $cache/logs/$name.log)"
  local build=$cache/build/$(basename "$prefix")
  rm -rf "$build" "$prefix"
  mkdir -p "$build" "$prefix"
  # In the background so that errexit holds inside the builder (it is off in a tested command).
  (set -e; "$builder" "$src" "$build" "$prefix") >"$cache/logs/$name.log" 2>&1 &
  if ! wait $!; then
    echo "web: building $name failed; the end of its log:" >&2
    tail -n 30 "$cache/logs/$name.log" >&2
    return 1
  fi
  rm -rf "$build"
  touch "$prefix/.built"
}

emcmake_build() {  # SOURCE BUILD PREFIX [CMAKE-OPTIONS ...]
  local src=$1 build=$2 prefix=$3
  shift 3
  # The Release flags themselves, since CMake's own (-O3) would come after and win.
  emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$opt_flags -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELEASE="$opt_flags -DNDEBUG" -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

zlib_flags="--static"
build_zlib() {
  cp -a "$1/." "$2/"
  cd "$2"
  CFLAGS="$opt_flags" emconfigure ./configure $zlib_flags --prefix="$3"
  emmake make -j "$jobs" libz.a
  emmake make install-libLTLIBRARIES install-headers install-pkgconfig 2>/dev/null || {
    mkdir -p "$3/lib" "$3/include"
    cp libz.a "$3/lib/" && cp zlib.h zconf.h "$3/include/"
  }
}

# SQLite's source tree makes its single-file amalgamation with the host compiler and tclsh. A page has
# no shared memory between processes: exclusive locking keeps the write-ahead log's index on the heap
# (one tab holds the store at a time anyway).
sqlite_defines="-DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_LOCKING_MODE=1"
build_sqlite() {
  cd "$2"
  "$1/configure" --disable-tcl >/dev/null
  make sqlite3.c
  emcc $opt_flags $sqlite_defines -c sqlite3.c -o sqlite3.o
  mkdir -p "$3/lib" "$3/include"
  emar rcs "$3/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h "$1/src/sqlite3ext.h" "$3/include/" 2>/dev/null || cp sqlite3.h sqlite3ext.h "$3/include/"
}

# libcrypto alone: no assembly, threads, shared objects, engines or sockets in a browser.
openssl_flags="linux-generic32 no-asm no-threads no-shared no-dso no-engine no-sock no-tests no-ui-console no-afalgeng no-async"
build_openssl() {
  cd "$2"
  CC=emcc AR=emar RANLIB=emranlib "$1/Configure" $openssl_flags --prefix="$3" --openssldir="$3/ssl" \
    CFLAGS="$opt_flags" CROSS_COMPILE= >/dev/null
  emmake make -j "$jobs" build_generated
  emmake make -j "$jobs" libcrypto.a
  mkdir -p "$3/lib" "$3/include"
  cp libcrypto.a "$3/lib/"
  cp -r "$1/include/openssl" "$3/include/"
  cp include/openssl/*.h "$3/include/openssl/"
}

freetype_flags="-DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON"
build_freetype() { emcmake_build "$@" $freetype_flags; }

sdl2_flags="-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF"
build_sdl2() { emcmake_build "$@" $sdl2_flags; }

sdl2_ttf_flags="-DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF"
build_sdl2_ttf() {
  emcmake_build "$@" $sdl2_ttf_flags -DCMAKE_PREFIX_PATH="$prefix_freetype;$prefix_sdl2" \
    -DCMAKE_FIND_ROOT_PATH="$prefix_freetype;$prefix_sdl2"
}

libzip_flags="-DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF"
# CMake cannot read type sizes out of an emscripten test program; these are wasm32's.
libzip_flags+=" -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8 -DHAVE_SIZEOF_SIZE_T=TRUE -DSIZEOF_SIZE_T=4"
build_libzip() {
  emcmake_build "$@" $libzip_flags -DCMAKE_PREFIX_PATH="$prefix_zlib" -DCMAKE_FIND_ROOT_PATH="$prefix_zlib" \
    -DZLIB_INCLUDE_DIR="$prefix_zlib/include" -DZLIB_LIBRARY="$prefix_zlib/lib/libz.a"
}

fmt_flags="-DFMT_TEST=OFF -DFMT_DOC=OFF"
build_fmt() { emcmake_build "$@" $fmt_flags; }

# Recast and Detour without their demo and tests.
recast_flags="-DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF -DRECASTNAVIGATION_EXAMPLES=OFF"
build_recast() { emcmake_build "$@" $recast_flags; }

# Dear ImGui ships no build of its own: its core, the SDL platform backend and the std::string helpers,
# laid out as Debian's package installs them (imgui.h at the top, backends/ beside it).
imgui_flags="core backends/imgui_impl_sdl misc/cpp/imgui_stdlib"
build_imgui() {
  local src=$1 build=$2 prefix=$3 file objects=()
  mkdir -p "$prefix/lib" "$prefix/include/backends"
  for file in imgui imgui_draw imgui_tables imgui_widgets imgui_demo backends/imgui_impl_sdl misc/cpp/imgui_stdlib; do
    em++ $opt_flags -std=c++17 -I"$src" -I"$prefix_sdl2/include/SDL2" -c "$src/$file.cpp" \
      -o "$build/$(basename "$file").o"
    objects+=("$build/$(basename "$file").o")
  done
  emar rcs "$prefix/lib/libimgui.a" "${objects[@]}"
  cp "$src"/*.h "$src/misc/cpp/imgui_stdlib.h" "$prefix/include/"
  cp "$src/backends/imgui_impl_sdl.h" "$prefix/include/backends/"
}

# The image decoder and PNG writer, as Debian's libstb builds them into one library.
stb_flags="image image_write"
build_stb() {
  local src=$1 build=$2 prefix=$3
  mkdir -p "$prefix/lib" "$prefix/include"
  printf '#define STB_IMAGE_IMPLEMENTATION\n#include "stb_image.h"\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include "stb_image_write.h"\n' \
    >"$build/stb.c"
  emcc $opt_flags -I"$src" -c "$build/stb.c" -o "$build/stb.o"
  emar rcs "$prefix/lib/libstb.a" "$build/stb.o"
  cp "$src/stb_image.h" "$src/stb_image_write.h" "$prefix/include/"
}

src_zlib=$(require_source zlib zlib1g-dev)
src_sqlite=$(require_source sqlite3 libsqlite3-dev)
src_openssl=$(require_source openssl libssl-dev)
src_fmt=$(require_source fmtlib libfmt-dev)
src_stb=$(require_source libstb libstb-dev)
src_freetype=$(require_source freetype libfreetype-dev)
src_sdl2=$(require_source libsdl2 libsdl2-dev)
src_sdl2_ttf=$(require_source libsdl2-ttf libsdl2-ttf-dev)
src_libzip=$(require_source libzip libzip-dev)
src_imgui=$(require_source imgui libimgui-dev)

library_prefix zlib "$src_zlib" "$zlib_flags" build_zlib
library_prefix sqlite "$src_sqlite" "$sqlite_defines" build_sqlite
library_prefix openssl "$src_openssl" "$openssl_flags" build_openssl
library_prefix fmt "$src_fmt" "$fmt_flags" build_fmt
library_prefix stb "$src_stb" "$stb_flags" build_stb
library_prefix freetype "$src_freetype" "$freetype_flags" build_freetype
library_prefix sdl2 "$src_sdl2" "$sdl2_flags" build_sdl2
library_prefix sdl2_ttf "$src_sdl2_ttf" "$sdl2_ttf_flags" build_sdl2_ttf \
  "$prefix_freetype" "$prefix_sdl2"
library_prefix libzip "$src_libzip" "$libzip_flags" build_libzip "$prefix_zlib"
library_prefix imgui "$src_imgui" "$imgui_flags" build_imgui "$prefix_sdl2"

# Two chains side by side, each at most $jobs jobs: the libraries that use others wait for them.
build_chain() { local lib; for lib in "$@"; do build_library "$lib" || return 1; done; }
build_chain zlib libzip sqlite fmt stb &
first_chain=$!
build_chain openssl freetype sdl2 sdl2_ttf imgui || { wait "$first_chain"; exit 1; }
wait "$first_chain" || exit 1
# Last, so that the others are cached even when the archive cannot serve this one.
# Recast and Detour: Debian's source when the archive serves it, else the vendored tarball of the same
# upstream commit (its libraries are byte-identical to those built from Debian's source).
recast_tarball=recastnavigation-1.5.1+git20210215.e75adf8.tar.gz
recast_sha256=ea34cea61d27becee4d7b3efee4e24b0065a5d855f9d02e1ab16947419ef09b6
if src_recast=$(fetch_source recastnavigation librecast-dev); then
  echo "web: recastnavigation from Debian's source package ($(basename "$src_recast"))"
elif src_recast=$(vendored_source recastnavigation "$recast_tarball" "$recast_sha256"); then
  echo "web: recastnavigation from the vendored $recast_tarball (sha256 checked)"
else
  echo "web: the web build cannot go on without recastnavigation" >&2
  exit 1
fi
library_prefix recast "$src_recast" "$recast_flags" build_recast
build_library recast
((libraries_only == 0)) || exit 0

# --- the game ---------------------------------------------------------------------------------------
out=$root/build/web
tree=$out/cmake
web_options=()
for lib in zlib sqlite openssl fmt stb recast freetype sdl2 sdl2_ttf libzip imgui; do
  var=prefix_$lib
  web_options+=("-DARMYBATTLE_WEB_${lib^^}=${!var}")
done
mkdir -p "$out"
# Built for size: the download is most of the page's start-up, and the game's own work in a frame is small.
# ccache serves emscripten's compiler as well: a clean clone builds the page from the cache.
command -v ccache >/dev/null && web_options+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
emcmake cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel "${web_options[@]}" >"$out/configure.log" 2>&1 ||
  { tail -n 30 "$out/configure.log" >&2; exit 1; }
cmake --build "$tree" -j "$jobs" --target armybattle web_client_page store_page
cp "$tree/app/armybattle.js" "$tree/app/armybattle.data" "$out/"
# emcc's own pass is binaryen's -Os; -Oz after it finds a little more.
wasm-opt -Oz --enable-bulk-memory --enable-sign-ext --enable-mutable-globals "$tree/app/armybattle.wasm" -o "$out/armybattle.wasm"
page=$root/platform/web/page
cp "$page/icon.svg" "$page/manifest.webmanifest" "$out/"
for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" "$page/icon.svg" -o "$out/icon-$size.png"
done
# The loader's bar needs the sizes; a development page takes ?dev-host.
sed -e "s/'armybattle.wasm': 0, 'armybattle.data': 0/'armybattle.wasm': $(stat -c %s "$out/armybattle.wasm"), 'armybattle.data': $(stat -c %s "$out/armybattle.data")/" \
  -e "s/armybattleDevelopment: false/armybattleDevelopment: $development/" "$page/index.html" >"$out/index.html"
# The service worker's cache is named after this build's files, so a new build replaces them all.
offline_files=(index.html armybattle.js armybattle.wasm armybattle.data manifest.webmanifest icon.svg icon-192.png icon-512.png)
# (The file packager writes a random id into the script each time: not a change.)
version=$(cd "$out" && cat "${offline_files[@]}" | sed 's/"package_uuid":"[^"]*"//' | sha256sum | cut -c1-16)
sed -e "s/@VERSION@/$version/" "$page/sw.js" >"$out/sw.js"
# Served precompressed (platform/web/serve.py, or any server that picks .br or .gz by Accept-Encoding).
for file in "${offline_files[@]}" sw.js; do
  case "$file" in *.png) continue ;; esac
  gzip -9 -n -k -f "$out/$file"
  brotli -q 11 -k -f "$out/$file"
done
# The browser tests' own pages (tests/web).
mkdir -p "$out/tests"
cp "$tree"/tests/web/{web_client_page,store_page}.{js,wasm} "$tree/tests/web/store_page.data" \
  "$root"/tests/web/{web_client_page,store_page}.html "$out/tests/"
kib() { echo $(($(cat "$@" | wc -c) / 1024)); }
echo "web: built $out (version $version): armybattle.wasm $(kib "$out/armybattle.wasm") KiB, .data $(kib "$out/armybattle.data") KiB; page brotli $(kib "$out"/*.br) KiB, gzip $(kib "$out"/*.gz) KiB"

if ((serve)); then
  echo "web: serving http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec /usr/bin/python3 "$root/platform/web/serve.py" "$out" "$port"
fi
