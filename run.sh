#!/usr/bin/env bash
# tarvel's two front doors:  ./run.sh play   (build and play the demo game)
#                            ./run.sh test   (build and run every test)
set -euo pipefail
cd "$(dirname "$0")"
here=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# Debian packages each command needs.
base_pkgs="build-essential cmake pkg-config libsdl2-dev libjpeg62-turbo-dev libfreetype-dev espeak-ng sox"
test_pkgs="libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xdotool imagemagick bsd-mailx exim4-daemon-light"

need_pkgs() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "run.sh: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "run.sh: missing packages; run as root:"
    echo "  sudo apt-get install ${missing[*]}"
    exit 1
  fi
}

configure_build() {
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  fi
  if ! cmake --build "$dir" -j"$jobs" >"$dir/build-output.txt" 2>&1; then
    grep -Ev '^\[ *[0-9]+%\]' "$dir/build-output.txt" | tail -60
    echo "run.sh: build failed"; exit 1
  fi
}

case "${1:-}" in
  play)
    need_pkgs $base_pkgs
    configure_build build
    cmake --build build --target demo -j"$jobs" >/dev/null
    exec ./build/tarvel --game build/demo "${@:2}"
    ;;
  test)
    need_pkgs $base_pkgs $test_pkgs
    configure_build build
    if cmake --build build --target help | grep -q '\bdemo\b'; then
      cmake --build build --target demo -j"$jobs" >/dev/null
    fi
    (cd build && ctest --output-on-failure -j"$jobs" --timeout 600)
    # Fuzz targets: a few seconds each over the committed corpus.
    if command -v clang++ >/dev/null && ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
      if [ ! -f build-fuzz/CMakeCache.txt ]; then
        CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DTARVEL_FUZZ=ON -DTARVEL_TESTS=OFF -DTARVEL_BENCH=OFF >/dev/null
      fi
      configure_build build-fuzz
      fails=0
      for f in build-fuzz/fuzz/fuzz_*; do
        [ -x "$f" ] || continue
        n=$(basename "$f"); n=${n#fuzz_}
        corpus="fuzz/corpus/$n"; mkdir -p "$corpus"
        work=$(mktemp -d)
        if "$f" -max_total_time=4 -timeout=10 -rss_limit_mb=2048 "$work" "$corpus" >"$work.log" 2>&1; then
          echo "fuzz $n: ok ($(grep -o 'Done [0-9]* runs' "$work.log" | tail -1))"
        else
          echo "fuzz $n: FAILED"; tail -30 "$work.log"; fails=1
        fi
        rm -rf "$work" "$work.log"
      done
      [ $fails -eq 0 ] || exit 1
    else
      echo "run.sh: clang not available; fuzz targets skipped"
    fi
    ;;
  *)
    echo "usage: ./run.sh play | test" >&2
    exit 2
    ;;
esac
