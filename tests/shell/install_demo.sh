#!/usr/bin/env bash
# Installs tarvel into a temporary prefix and plays the installed demo:
# tarvel and tarvelkit in bin/, the launcher tarvel-demo in games/, the demo
# game in share/tarvel/demo with no build files beside it, clean for
# `tarvelkit lint`, the desktop entry, icon, manual pages (no roff
# warnings), copyright and changelog, and a short replay (licence screen,
# new game, the ramp, quit) through the installed binary and the launcher.
#   install_demo.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
if ! command -v sox >/dev/null || ! command -v espeak-ng >/dev/null; then
  echo "SKIP: building the demo needs sox and espeak-ng"
  exit 77
fi
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$prefix/install.txt" 2>&1 ||
  { cat "$prefix/install.txt"; fail "cmake --install"; }
demo="$prefix/share/tarvel/demo"
for f in bin/tarvel bin/tarvelkit games/tarvel-demo; do
  [ -x "$prefix/$f" ] || fail "$f is not installed"
done
for f in share/applications/tarvel-demo.desktop share/icons/hicolor/scalable/apps/tarvel.svg \
         share/man/man6/tarvel.6.gz share/man/man6/tarvel-demo.6.gz share/man/man1/tarvelkit.1.gz \
         share/doc/tarvel/copyright share/doc/tarvel/changelog.gz; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for m in share/man/man6/tarvel.6.gz share/man/man6/tarvel-demo.6.gz share/man/man1/tarvelkit.1.gz; do
  warnings=$(zcat "$prefix/$m" | LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$warnings"; fail "$m has roff warnings"; }
done
for f in thetarvel.rc keymap.default default.fnt gamedata/items.dat \
         gamedata/misc/licence/licence.plc gamedata/scenes/spaceport/ramp/ramp.plc; do
  [ -f "$demo/$f" ] || fail "share/tarvel/demo/$f is not installed"
done
stray=$(cd "$demo" && find . -name CMakeFiles -o -name Makefile -o -name '*.cmake' -o -name '*.log')
[ -z "$stray" ] || fail "build files installed with the demo: $stray"

lint=$("$prefix/bin/tarvelkit" lint "$demo" 2>&1) || { echo "$lint"; fail "lint finds errors in the installed demo"; }
case "$lint" in
  *warning:*) echo "$lint"; fail "lint warns about the installed demo" ;;
esac

cd "$prefix" || exit 1
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
  "$prefix/bin/tarvel" --game "$demo" --replay "$src/demo/replay/newgame.rpl" >"$prefix/run.txt" 2>&1
status=$?
if [ $status -ne 0 ]; then
  cat "$prefix/run.txt"
  tail -20 "$demo/tarvel.log" 2>/dev/null
  fail "the installed demo ended with status $status"
fi
# The launcher plays the same from a copy in the player's home, wherever
# the prefix is.
HOME="$prefix/home" XDG_DATA_HOME='' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
  "$prefix/games/tarvel-demo" --replay "$src/demo/replay/newgame.rpl" >"$prefix/run.txt" 2>&1 ||
  { cat "$prefix/run.txt"; fail "tarvel-demo did not play the installed demo"; }
grep -q "main(): returning 0" "$prefix/home/.local/share/tarvel/demo/tarvel.log" 2>/dev/null ||
  fail "tarvel-demo did not play from ~/.local/share/tarvel/demo"
# The same run expecting another place must fail: the expectations are live.
sed 's|expect place gamedata/scenes/spaceport/ramp/ramp.plc|expect place gamedata/nowhere.plc|' \
  "$src/demo/replay/newgame.rpl" >"$prefix/wrong.rpl"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
  "$prefix/bin/tarvel" --game "$demo" --replay "$prefix/wrong.rpl" >"$prefix/run.txt" 2>&1
status=$?
[ $status -eq 3 ] || { cat "$prefix/run.txt"; fail "a failed expectation ended with status $status, not 3"; }
echo "PASS: installed into a temporary prefix; the installed demo lints clean and plays"
