#!/usr/bin/env bash
# Builds the engine for web pages: the WebAssembly libraries once
# (web/deps.sh, kept outside the tree), then the engine with Emscripten.
#   web/build.sh [BUILD_DIR [TARGET...]]   (default build-web, target tarvel)
# Leaves BUILD_DIR/web/{tarvel.js,tarvel.wasm,index.html}, from which
# `tarvelkit web` publishes games. Prints BUILD_DIR/web.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$src/build-web}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(tarvel)
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
# Debian's emscripten needs it for its JavaScript optimiser (-O1 and up).
export NODE_PATH=/usr/share/nodejs

prefix=$("$src/web/deps.sh")
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ ! -f "$out/CMakeCache.txt" ]; then
  echo "web/build: configuring $out" >&2
  # Optimised for size: as fast as -O3 here, and the page loads less.
  # The libraries live outside Emscripten's system root: let CMake look there.
  if ! emcmake cmake -S "$src" -B "$out" -DCMAKE_BUILD_TYPE=MinSizeRel -DTARVEL_BENCH=OFF \
         -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DCMAKE_FIND_ROOT_PATH="$prefix" \
         -DCMAKE_PREFIX_PATH="$prefix" >"$out/configure.log" 2>&1; then
    tail -30 "$out/configure.log" >&2
    echo "web/build: configure failed" >&2
    rm -f "$out/CMakeCache.txt"
    exit 1
  fi
fi
echo "web/build: building ${targets[*]}" >&2
if ! cmake --build "$out" -j"$jobs" --target "${targets[@]}" >"$out/build-output.txt" 2>&1; then
  grep -Ev '^\[ *[0-9]+%\]' "$out/build-output.txt" | cut -c1-400 | tail -60 >&2
  echo "web/build: build failed" >&2
  exit 1
fi
echo "$out/web"
