#!/usr/bin/env bash
# Plays the built demo through with the engine's replay driver (virtual
# clock, dummy display and sound): the story (walkthrough.rpl) and saving,
# loading and leaving through the PDA place (saveload.rpl). Every step must
# have the flow variables and places the replay expects, and the game must
# end by itself.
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
fails=0
for replay in walkthrough saveload; do
  rm -f tarvel.log notebook.tmp sysmail.tmp ./*.sav ./*.nb ./*.smb
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 "$tarvel" --game . \
    --replay "$src/demo/replay/$replay.rpl" >out.txt 2>&1
  status=$?
  if [ $status -ne 0 ]; then
    echo "FAIL: $replay ended with status $status"
    cat out.txt
    grep '!' tarvel.log | grep -v 'RES!\|PKG!\|SCR!' | tail -20
    fails=$((fails + 1))
  elif ! grep -q "main(): returning 0" tarvel.log; then
    echo "FAIL: $replay: the game did not end by itself"
    tail -20 tarvel.log
    fails=$((fails + 1))
  else
    echo "$replay played to the end"
  fi
done
[ $fails -eq 0 ]
