#!/usr/bin/env bash
# The code builds for arm64 and the frame decoder stays exact there: builds
# the engine's libraries without SDL and the video tests with Debian's
# aarch64 cross compiler, then runs the tests under qemu-aarch64.
#   arm64.sh SOURCE_DIR BUILD_DIR
# GoogleTest and libjpeg-turbo are built for arm64 once and kept in
# ${XDG_CACHE_HOME:-$HOME/.cache}/tarvel-arm64, one folder per version key.
# Exits 77 (skipped) when the cross compiler or qemu cannot be installed.
set -euo pipefail
src=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tarvel-arm64
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

say() { echo "arm64: $*"; }
skip() { say "$* - skipped"; exit 77; }

pkgs=(g++-aarch64-linux-gnu qemu-user googletest dpkg-dev cmake)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] || skip "needs ${missing[*]} (sudo apt-get install ${missing[*]})"
  say "installing ${missing[*]}"
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${missing[@]}"; } >"$out/apt.log" 2>&1 || { tail -5 "$out/apt.log"; skip "cannot install ${missing[*]}"; }
fi
for tool in aarch64-linux-gnu-g++ aarch64-linux-gnu-gcc qemu-aarch64; do
  command -v $tool >/dev/null || skip "no $tool"
done

cross=(-DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64
       -DCMAKE_C_COMPILER=aarch64-linux-gnu-gcc -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++
       -DCMAKE_BUILD_TYPE=Release)

# Configures, builds and installs one CMake project for arm64 into $prefix.
build_dep() {
  local name=$1 from=$2; shift 2
  local b="$cache/work/$name"
  rm -rf "$b"
  mkdir -p "$b"
  say "building $name for arm64"
  if ! { cmake -S "$from" -B "$b" "${cross[@]}" -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
         cmake --build "$b" -j"$jobs" && cmake --install "$b"; } >"$b.log" 2>&1; then
    tail -30 "$b.log"
    say "building $name failed (log: $b.log)"
    exit 1
  fi
  rm -rf "$b"
}

ver() { dpkg-query -W -f='${Version}' "$1" | tr ':~+' '__.'; }
jpeg_src=$("$src/web/deps.sh" source libjpeg-turbo libjpeg62-turbo-dev) ||
  skip "cannot fetch the Debian source of libjpeg-turbo"
prefix="$cache/gcc$(ver g++-aarch64-linux-gnu)-gtest$(ver googletest)-$(basename "$(dirname "$jpeg_src")")"
if [ ! -f "$prefix/.done" ]; then
  mkdir -p "$cache"
  exec 9>"$cache/.lock"
  flock 9
  if [ ! -f "$prefix/.done" ]; then
    rm -rf "$prefix"
    build_dep googletest /usr/src/googletest -DBUILD_GMOCK=OFF
    build_dep libjpeg-turbo "$jpeg_src" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
    touch "$prefix/.done"
  fi
  exec 9>&-
fi

if [ ! -f "$out/CMakeCache.txt" ]; then
  cmake -S "$src/tests/shell/cross" -B "$out" "${cross[@]}" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" >"$out/configure.log" 2>&1 ||
    { tail -30 "$out/configure.log"; say "configure failed"; exit 1; }
fi
if ! cmake --build "$out" -j"$jobs" >"$out/build-output.txt" 2>&1; then
  grep -Ev '^\[ *[0-9]+%\]' "$out/build-output.txt" | tail -40
  say "build failed"
  exit 1
fi
if grep -q "warning:" "$out/build-output.txt"; then
  grep -A3 "warning:" "$out/build-output.txt" | head -40
  say "the arm64 build has warnings"
  exit 1
fi

aarch64-linux-gnu-readelf -h "$out/test_video" | grep -q "Machine: *AArch64" ||
  { say "$out/test_video is no arm64 program"; exit 1; }
cd "$out"
# The target's loader and libraries come with the cross compiler.
if ! qemu-aarch64 -L /usr/aarch64-linux-gnu ./test_video --gtest_shuffle --gtest_brief=1 >"$out/test-output.txt" 2>&1; then
  tail -60 "$out/test-output.txt"
  say "video tests failed under qemu-aarch64"
  exit 1
fi
say "$(grep -E '^\[  PASSED  \]|tests? from .* ran' "$out/test-output.txt" | tr '\n' ' ')"
