#!/usr/bin/env bash
# The WebAssembly toolchain and libraries, built once and kept outside the
# source tree so later runs (and CI on the same machine) reuse them.
#
#   web/deps.sh             installs emscripten and chromium when missing,
#                           builds SDL2 and libjpeg-turbo for WebAssembly
#                           from their Debian sources, prints the prefix
#                           (lib/, include/, lib/cmake/SDL2) to build against
#   web/deps.sh playwright  installs the pinned playwright-core, prints its
#                           node_modules folder
#   web/deps.sh source PKG  fetches and unpacks the Debian source of PKG
#                           once, prints its folder (for other cross builds)
#
# The library versions are the ones of the native -dev packages where those
# are installed, so the web build and the native one use the same code.
# Everything goes under TARVEL_DEPS_CACHE (default
# ${XDG_CACHE_HOME:-$HOME/.cache}/tarvel-web), one folder per version key;
# a folder without its .done stamp is rebuilt. Progress goes to stderr.
set -euo pipefail

cache=${TARVEL_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvel-web}
playwright_version=1.66.1
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
# Debian's emscripten finds its JavaScript optimiser's modules (acorn) here;
# without it every link at -O1 and up fails.
export NODE_PATH=/usr/share/nodejs

say() { echo "web/deps: $*" >&2; }

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

apt_updated=
apt_update() {
  [ -n "$apt_updated" ] && return 0
  apt-get update -qq >&2
  apt_updated=1
}

need_pkgs() {
  local missing=() p
  for p in "$@"; do installed "$p" || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    say "missing packages; run as root:"
    say "  sudo apt-get install ${missing[*]}"
    exit 1
  fi
  say "installing ${missing[*]}"
  apt_update
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# apt-get source needs a deb-src entry; add one beside the Debian source
# list (same mirror, suites and keys), leaving that list as it is.
src_list=/etc/apt/sources.list.d/tarvel-deb-src.sources
ensure_deb_src() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local base=/etc/apt/sources.list.d/debian.sources
  [ -f "$base" ] || { say "no $base to take the Debian mirror from"; exit 1; }
  [ "$(id -u)" -eq 0 ] || { say "needs root to add $src_list"; exit 1; }
  say "adding $src_list"
  sed 's/^Types:.*/Types: deb-src/' "$base" >"$src_list"
  apt_updated=
  apt_update
}

# Version of source package $1: the one the installed -dev package $2 came
# from, else the newest the sources list has.
src_version() {
  local v
  v=$(dpkg-query -W -f='${source:Version}' "$2" 2>/dev/null || true)
  if [ -z "$v" ] || ! installed "$2"; then
    ensure_deb_src
    v=$(apt-cache showsrc --only-source "$1" | awk '/^Version:/ {print $2}' | sort -V | tail -1)
  fi
  [ -n "$v" ] || { say "no source version of $1"; exit 1; }
  echo "$v"
}

key() { echo "$1" | tr ':~+' '__.'; }

lock() {
  mkdir -p "$cache"
  exec 9>"$cache/.lock"
  flock 9
}

# Prints the folder of the unpacked source $1 at version $2.
fetch_source() {
  local pkg=$1 ver=$2 dir
  dir="$cache/src/$pkg-$(key "$ver")"
  if [ ! -f "$dir/.done" ]; then
    need_pkgs dpkg-dev
    ensure_deb_src
    rm -rf "$dir"
    mkdir -p "$dir/get"
    say "fetching the Debian source of $pkg $ver"
    (cd "$dir/get" && apt-get source -qq --only-source "$pkg=$ver" >&2 2>"$dir/get.log") ||
      { cat "$dir/get.log" >&2; say "apt-get source $pkg=$ver failed"; exit 1; }
    local unpacked
    unpacked=$(find "$dir/get" -mindepth 1 -maxdepth 1 -type d | head -1)
    [ -n "$unpacked" ] || { say "apt-get source $pkg left no folder"; exit 1; }
    mv "$unpacked" "$dir/tree"
    rm -rf "$dir/get"
    touch "$dir/.done"
  fi
  echo "$dir/tree"
}

# Configures, builds and installs one CMake project with emcmake.
em_build() {
  local name=$1 src=$2 prefix=$3; shift 3
  local b="$cache/work/$name"
  rm -rf "$b"
  mkdir -p "$b"
  say "building $name for WebAssembly"
  if ! { emcmake cmake -S "$src" -B "$b" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
         cmake --build "$b" -j"$jobs" && cmake --install "$b"; } >"$b.log" 2>&1; then
    tail -40 "$b.log" >&2
    say "building $name failed (log: $b.log)"
    exit 1
  fi
  rm -rf "$b"
}

wasm_libs() {
  need_pkgs emscripten chromium cmake make
  local em sdl jpeg prefix
  em=$(dpkg-query -W -f='${Version}' emscripten)
  sdl=$(src_version libsdl2 libsdl2-dev)
  jpeg=$(src_version libjpeg-turbo libjpeg62-turbo-dev)
  prefix="$cache/wasm-em$(key "$em")-sdl2-$(key "$sdl")-jpeg-$(key "$jpeg")"
  if [ ! -f "$prefix/.done" ]; then
    lock
    if [ ! -f "$prefix/.done" ]; then
      local start=$SECONDS
      rm -rf "$prefix"
      # No threads: the page runs the engine and SDL's audio callback on
      # the one main thread.
      em_build sdl2 "$(fetch_source libsdl2 "$sdl")" "$prefix" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
      # Its configure checks type sizes by running programs, which an
      # emscripten build cannot: give the wasm32 answers.
      em_build libjpeg-turbo "$(fetch_source libjpeg-turbo "$jpeg")" "$prefix" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
        -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4
      touch "$prefix/.done"
      say "built in $((SECONDS - start)) s: $prefix"
    fi
  fi
  echo "$prefix"
}

playwright() {
  need_pkgs chromium
  command -v npm >/dev/null || need_pkgs npm
  local dir="$cache/playwright-core-$playwright_version"
  if [ ! -f "$dir/.done" ]; then
    lock
    if [ ! -f "$dir/.done" ]; then
      rm -rf "$dir"
      mkdir -p "$dir"
      say "installing playwright-core $playwright_version"
      # Only the client: the browser is Debian's chromium, no download.
      (cd "$dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --no-audit --no-fund --silent \
         "playwright-core@$playwright_version" >&2)
      touch "$dir/.done"
    fi
  fi
  echo "$dir/node_modules"
}

case "${1:-}" in
  "") wasm_libs ;;
  playwright) playwright ;;
  source)
    [ -n "${2:-}" ] || { echo "usage: web/deps.sh source PKG" >&2; exit 2; }
    lock
    fetch_source "$2" "$(src_version "$2" "${3:-}")"
    ;;
  *) echo "usage: web/deps.sh [playwright | source PKG [DEV_PKG]]" >&2; exit 2 ;;
esac
