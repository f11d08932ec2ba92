#!/usr/bin/env bash
# Prints the web build's figures (web/perf.js): sizes, load to title, idle
# processor time, the walkthrough in the page against the native engine.
# Builds what it needs first; nothing here passes or fails on a number.
#   web/perf.sh [NATIVE_BUILD_DIR [WEB_BUILD_DIR]]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
web=${2:-$src/build-web}
cmake --build "$build" --target tarvel tarvelkit demo -j"$(nproc)" >/dev/null
"$src/web/build.sh" "$web" >/dev/null
modules=$("$src/web/deps.sh" playwright)
TARVEL_SRC=$src TARVEL_BUILD=$build TARVEL_WEB=$web/web NODE_PATH=$modules node "$src/web/perf.js"
