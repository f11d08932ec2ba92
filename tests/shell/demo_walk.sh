#!/usr/bin/env bash
# Plays the built demo through with the engine's replay driver (virtual
# clock, dummy display and sound): the story (walkthrough.rpl, which ends
# on the title screen after the credits) and saving,
# loading and leaving through the PDA place (saveload.rpl). Every step must
# have the flow variables and places the replay expects, and the game must
# end by itself. The packed variant (build/demo-packed) plays the story too.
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
fails=0
# play GAMEDIR NAME REPLAY...: plays each replay on a copy of GAMEDIR (so the
# run's log, notes, mail and saves stay out of the build tree), sound off so
# that nothing depends on how fast the audio device plays.
play() {
  local game=$1 name=$2; shift 2
  local dir="$work/$name"
  bash "$src/tests/support/copy_demo.sh" "$game" "$dir" sound=no speech=1
  for replay in "$@"; do
    (cd "$dir" && rm -f tarvel.log notebook.tmp sysmail.tmp ./*.sav ./*.nb ./*.smb &&
      SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 "$tarvel" --game . \
        --replay "$src/demo/replay/$replay.rpl" >out.txt 2>&1)
    local status=$?
    if [ $status -ne 0 ]; then
      echo "FAIL: $name: $replay ended with status $status"
      cat "$dir/out.txt"
      grep '!' "$dir/tarvel.log" | grep -v 'RES!\|PKG!\|SCR!' | tail -20
      fails=$((fails + 1))
    elif ! grep -q "main(): returning 0" "$dir/tarvel.log"; then
      echo "FAIL: $name: $replay: the game did not end by itself"
      tail -20 "$dir/tarvel.log"
      fails=$((fails + 1))
    else
      echo "$name: $replay played to the end"
      if [ "$replay" = walkthrough ]; then
        # The story ends on the title screen again, where the replay takes a shot.
        if [ ! -s "$dir/walkthrough_end.bmp" ]; then
          echo "FAIL: $name: $replay: the game ended before the title screen came back"
          fails=$((fails + 1))
        fi
        rm -f "$dir/walkthrough_end.bmp"
        # The story delivers two mails and three notes on its way.
        local mails notes
        mails=$(grep -c '^\[MBENTRY\] ' "$dir/sysmail.tmp" 2>/dev/null)
        notes=$(grep -c '^\[NBENTRY\]' "$dir/notebook.tmp" 2>/dev/null)
        if [ "${mails:-0}" != 2 ] || [ "${notes:-0}" != 3 ]; then
          echo "FAIL: $name: $replay left ${mails:-0} mails and ${notes:-0} notes, not 2 and 3"
          fails=$((fails + 1))
        fi
      fi
    fi
  done
}
play "$build/demo" demo walkthrough saveload
# The packed variant reads everything through gamedata.idx.
if [ -f "$build/demo-packed/gamedata.idx" ]; then
  play "$build/demo-packed" demo-packed walkthrough
fi
[ $fails -eq 0 ]
