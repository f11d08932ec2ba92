#!/usr/bin/env bash
# SDL stays in the SDL back end and the SDL sound driver: no program built
# from the other folders (their test programs, tarvelkit, the benchmarks)
# asks for an SDL symbol. Only tarvel and the tests of gui/sdl and
# sound/sdl may.
#   sdl_symbols.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
command -v nm >/dev/null || { echo "SKIP: no nm"; exit 77; }

programs=()
for p in "$build"/tests/test_* "$build"/tarvelkit "$build"/bench/bench_*; do
  [ -f "$p" ] && [ -x "$p" ] || continue
  case ${p##*/} in
    test_gui_sdl|test_sound_sdl) continue ;;
  esac
  programs+=("$p")
done
if [ ${#programs[@]} -eq 0 ]; then
  echo "SKIP: nothing built in $build"
  exit 77
fi

fails=0
for p in "${programs[@]}"; do
  syms=$(nm -u "$p" 2>/dev/null | awk '{print $NF}' | grep -E '^SDL_' | sort -u)
  if [ -n "$syms" ]; then
    echo "sdl_symbols: ${p#"$build"/} asks for $(echo "$syms" | wc -l) SDL symbols, among them $(echo "$syms" | head -3 | tr '\n' ' ')"
    fails=1
  fi
done
[ $fails -eq 0 ] && echo "sdl_symbols: ${#programs[@]} programs without SDL"
exit $fails
