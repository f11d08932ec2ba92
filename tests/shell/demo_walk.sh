#!/usr/bin/env bash
# Plays the built demo through with the engine's replay driver (virtual
# clock, dummy display and sound): every step of the story must have the
# flow variables and places the walkthrough expects, and the game must end
# by itself after the take-off.
#   demo_walk.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
tarvel="$build/tarvel"
if [ ! -f "$build/demo/thetarvel.rc" ] || [ ! -x "$tarvel" ]; then
  echo "SKIP: needs $tarvel and the built demo (cmake --build $build --target demo)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy, so the run's log, notes and mail stay out of the build tree.
cp -r "$build/demo/gamedata" "$build/demo/thetarvel.rc" "$build/demo/keymap.default" \
      "$build/demo/default.fnt" "$work/"
# Sound off: the walkthrough must not depend on how fast the audio device
# plays (voices and wait_sound).
sed -i 's/^sound = yes/sound = no/; s/^speech = 3/speech = 1/' "$work/thetarvel.rc"
cd "$work" || exit 1
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 "$tarvel" --game . \
  --replay "$src/demo/replay/walkthrough.rpl" >out.txt 2>&1
status=$?
if [ $status -ne 0 ]; then
  echo "FAIL: the walkthrough ended with status $status"
  cat out.txt
  grep -E 'ERR|!' tarvel.log | grep -v 'RES!\|PKG!\|SCR!' | tail -20
  exit 1
fi
grep -q "main(): returning 0" tarvel.log || { echo "FAIL: the game did not end by itself"; tail -20 tarvel.log; exit 1; }
echo "walkthrough played to the end"
