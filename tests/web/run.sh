#!/usr/bin/env bash
# The web build's tests: the video tests (the frame decoder's exactness on
# the kernels the page uses) under Node, then the engine in headless
# Chromium (browser_test.js). Installs emscripten, chromium and the pinned
# playwright-core when missing (web/deps.sh; the WebAssembly libraries are
# built once and kept outside the tree).
#   tests/web/run.sh SOURCE_DIR NATIVE_BUILD_DIR [WEB_BUILD_DIR]
# The native build must hold tarvel, tarvelkit and the demo. Exits 77
# (skipped) when the packages are missing and cannot be installed.
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
web=${3:-$src/build-web}
start=$SECONDS

say() { echo "web: $*"; }
for p in emscripten chromium; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" && [ "$(id -u)" -ne 0 ]; then
    say "needs $p (sudo apt-get install emscripten chromium) - skipped"
    exit 77
  fi
done
if [ ! -x "$build/tarvelkit" ] || [ ! -f "$build/demo/thetarvel.rc" ]; then
  say "needs $build/tarvelkit and the built demo"
  exit 1
fi

"$src/web/build.sh" "$web" tarvel test_video >/dev/null
say "built in $((SECONDS - start)) s"

# GoogleTest's capture of standard error works on file descriptors, which
# the Node build's standard error is not: the three tests that read a
# warning back that way are left out here (they run natively).
captured=JpegFrames.EarlyEndGivesGreyOnceAndTheNextFrameIsWhole:JpegHuffTable.BadTablesAreRefusedAndLeftEmpty
captured=$captured:JpegMCU.HittingTheMarkerFinishesWithZerosOnce
# Node 18 and later have fetch(), which this emscripten's loader would use
# for the .wasm file path.
if ! (cd "$web/tests" && node --no-experimental-fetch test_video.js --gtest_brief=1 \
        --gtest_filter="-$captured" >test_video.txt 2>&1); then
  tail -40 "$web/tests/test_video.txt"
  say "the video tests failed under Node"
  exit 1
fi
say "video tests under Node: $(grep -o '[0-9]* tests\? from .*ran' "$web/tests/test_video.txt" | head -1)"

modules=$("$src/web/deps.sh" playwright)
TARVEL_SRC=$src TARVEL_BUILD=$build TARVEL_WEB=$web/web NODE_PATH=$modules \
  timeout 900 node "$src/tests/web/browser_test.js"
say "done in $((SECONDS - start)) s"
