#!/usr/bin/env bash
# tarvel's front doors:  ./run.sh play   (build and play the demo game)
#                        ./run.sh test   (build and run every test)
#                        ./run.sh web    (build the demo for the browser and serve it)
set -euo pipefail
cd "$(dirname "$0")"
here=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# Debian packages each command needs.
base_pkgs="build-essential cmake pkg-config libsdl2-dev libjpeg62-turbo-dev libfreetype-dev libpng-dev libgtest-dev fonts-dejavu-core espeak-ng sox"
test_pkgs="libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xdotool x11-utils openbox imagemagick graphviz bsd-mailx exim4-daemon-light lintian"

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

# Configures DIR the first time only (play and web build single targets).
configure_once() {
  if [ ! -f "$1/CMakeCache.txt" ]; then
    echo "run.sh: configuring $1/"
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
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
    # Only what playing needs (the engine, the kit, the demo; no tests or
    # benchmarks), with the build's progress lines on the terminal.
    configure_once build
    echo "run.sh: building the engine, the kit and the demo game"
    set +o pipefail
    cmake --build build --target tarvel tarvelkit demo -j"$jobs" 2>&1 | tee build/play-output.txt |
      { grep --line-buffered -E '^\[ *[0-9]+%\]' || true; }
    status=${PIPESTATUS[0]}
    set -o pipefail
    if [ "$status" -ne 0 ]; then
      grep -Ev '^\[ *[0-9]+%\]' build/play-output.txt | tail -60
      echo "run.sh: build failed"; exit 1
    fi
    exec ./build/tarvel --game build/demo "${@:2}"
    ;;
  test)
    need_pkgs $base_pkgs $test_pkgs
    configure_build build
    if [ -f demo/CMakeLists.txt ]; then
      cmake --build build --target demo -j"$jobs" >build/demo-output.txt 2>&1 ||
        { tail -40 build/demo-output.txt; echo "run.sh: building the demo failed"; exit 1; }
    fi
    (cd build && ctest --output-on-failure -j"$jobs" --timeout 600)
    # The unit tests once more, all tests of a program in one process and in
    # a shuffled order, so that none leans on what another left behind (ctest
    # runs each test alone). The seed is printed: GTEST_RANDOM_SEED=N
    # ./run.sh test plays that order again.
    seed=${GTEST_RANDOM_SEED:-$((RANDOM % 99999 + 1))}
    echo "run.sh: unit tests in shuffled order, seed $seed"
    for t in build/tests/test_*; do
      name=${t##*/}
      case $name in *.cmake|test_e2e) continue ;; esac
      [ -x "$t" ] || continue
      if ! (cd build/tests && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
            "./$name" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 >"$name.shuffled.txt" 2>&1); then
        tail -40 "build/tests/$name.shuffled.txt"
        echo "run.sh: $name fails in shuffled order (seed $seed; GTEST_RANDOM_SEED=$seed ./run.sh test repeats it)"
        exit 1
      fi
    done
    # The libraries and the video tests built for arm64, run under qemu.
    bash tests/shell/cross/arm64.sh "$here" build-arm64 || [ $? -eq 77 ] ||
      { echo "run.sh: the arm64 check failed"; exit 1; }

    # The web build: its video tests under Node, the engine in headless
    # Chromium (installs emscripten, chromium and playwright-core; the
    # WebAssembly libraries are built once outside the tree).
    bash tests/web/run.sh "$here" build build-web || [ $? -eq 77 ] ||
      { echo "run.sh: the web tests failed"; exit 1; }

    # The whole suite again under AddressSanitizer + UndefinedBehaviorSanitizer
    # with LeakSanitizer on. Debug -O1 keeps the build and the run short.
    san_flags=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1"
               -DTARVEL_BENCH=OFF)
    supp="$here/tests/sanitizer"
    if [ ! -f build-asan/CMakeCache.txt ]; then
      cmake -S . -B build-asan "${san_flags[@]}" -DTARVEL_SANITIZE=ON >/dev/null
    fi
    configure_build build-asan
    if [ -f demo/CMakeLists.txt ]; then
      cmake --build build-asan --target demo -j"$jobs" >build-asan/demo-output.txt 2>&1 ||
        { tail -40 build-asan/demo-output.txt; echo "run.sh: building the demo (asan) failed"; exit 1; }
    fi
    # The software renderer keeps Mesa out of the real-window tests: SDL
    # unloads the GL driver at exit, which would turn the driver's own
    # allocations into false leaks without a module name to suppress.
    (cd build-asan &&
     SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
     ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0 \
     LSAN_OPTIONS=suppressions="$supp/lsan.supp":print_suppressions=0 \
     UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       ctest --output-on-failure -j"$jobs" --timeout 900)

    # ThreadSanitizer: the mixer and the SDL audio driver, and a replay of
    # the demo with sound, where the audio thread and the main thread meet.
    if [ ! -f build-tsan/CMakeCache.txt ]; then
      cmake -S . -B build-tsan "${san_flags[@]}" -DTARVEL_TSAN=ON >/dev/null
    fi
    if ! cmake --build build-tsan -j"$jobs" --target tarvel test_sound test_sound_sdl >build-tsan/build-output.txt 2>&1; then
      grep -Ev '^\[ *[0-9]+%\]' build-tsan/build-output.txt | tail -60
      echo "run.sh: tsan build failed"; exit 1
    fi
    export TSAN_OPTIONS=suppressions="$supp/tsan.supp":halt_on_error=1:second_deadlock_stack=1
    if ! (cd build-tsan/tests && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
          ./test_sound --gtest_brief=1 >../tsan-sound.txt 2>&1 &&
          SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./test_sound_sdl --gtest_brief=1 >>../tsan-sound.txt 2>&1); then
      tail -80 build-tsan/tsan-sound.txt; echo "run.sh: sound tests failed under tsan"; exit 1
    fi
    echo "tsan: sound tests clean"
    if [ -f build/demo/thetarvel.rc ]; then
      TARVEL_DEMO_DIR="$here/build/demo" bash tests/shell/sound_replay.sh build-tsan "$here" || {
        echo "run.sh: sound replay failed under tsan"; exit 1; }
    fi
    unset TSAN_OPTIONS
    # Fuzz targets: a few seconds each over the committed corpus.
    if command -v clang++ >/dev/null && ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
      # Configured every time: the targets are built by name, and a fuzz
      # target added since the last run must be known before make is asked.
      CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTARVEL_FUZZ=ON -DTARVEL_TESTS=OFF -DTARVEL_BENCH=OFF >/dev/null
      # Only the fuzz targets: the rest of the tree is already tested above.
      fuzz_targets=$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
      # shellcheck disable=SC2086
      if ! cmake --build build-fuzz -j"$jobs" --target $fuzz_targets >build-fuzz/build-output.txt 2>&1; then
        grep -Ev '^\[ *[0-9]+%\]' build-fuzz/build-output.txt | tail -60
        echo "run.sh: fuzz build failed"; exit 1
      fi
      fails=0
      for t in $fuzz_targets; do
        f=build-fuzz/fuzz/$t
        [ -x "$f" ] || continue
        n=${t#fuzz_}
        corpus="$here/fuzz/corpus/$n"; mkdir -p "$corpus"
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
  web)
    # The demo as a web site in build-web/site, served on the loopback
    # address: ./run.sh web [PORT] (default 8000). The game data comes from
    # the native build; the engine is built again with Emscripten.
    need_pkgs $base_pkgs
    configure_once build
    echo "run.sh: building the kit and the demo game"
    if ! cmake --build build --target tarvelkit demo -j"$jobs" >build/web-output.txt 2>&1; then
      grep -Ev '^\[ *[0-9]+%\]' build/web-output.txt | tail -60
      echo "run.sh: build failed"; exit 1
    fi
    echo "run.sh: building the engine for the browser (the first time also SDL2 and libjpeg-turbo)"
    web/build.sh build-web >/dev/null
    rm -rf build-web/site
    ./build/tarvelkit web build/demo build-web/site --engine build-web/web --title "The Tarvel" --id tarvel-demo
    echo "run.sh: open the address below in a browser; Ctrl+C stops the server"
    exec node web/serve.js build-web/site "${2:-8000}"
    ;;
  *)
    echo "usage: ./run.sh play | test | web [PORT]" >&2
    exit 2
    ;;
esac
