#!/usr/bin/env bash
# Walks the demo's rooms with sound on, so the mixer runs on the audio
# thread while the main thread starts, loops, queues and stops sounds and
# background animations. Built with -DTARVEL_TSAN=ON this is the race check
# between the two threads; in the other builds it is one more replay.
#   sound_replay.sh BUILD_DIR SOURCE_DIR
# TARVEL_DEMO_DIR names a built demo when BUILD_DIR has none (a TSan build
# only builds the engine).
set -uo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
tarvel="$build/tarvel"
demo=${TARVEL_DEMO_DIR:-$build/demo}
if [ ! -f "$demo/thetarvel.rc" ] || [ ! -x "$tarvel" ]; then
  echo "SKIP: needs $tarvel and a built demo ($demo)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$src/tests/support/copy_demo.sh" "$demo" "$work" sound=yes speech=3 SoundDriver=sdl
{
  echo "wait 1500"
  echo "click left 320 266"
  echo "wait 1500"
  echo "expect place gamedata/scenes/spaceport/ramp/ramp.plc"
  echo "click left 320 240"
  echo "wait 500"
  echo "click left 320 240"
  echo "wait 500"
  # The cargo bay once: the crate's sound, the card, its spoken line.
  echo "click left 345 350"
  echo "wait 1500"
  echo "expect place gamedata/scenes/spaceport/cargo/cargo.plc"
  echo "click left 460 380"
  echo "wait 800"
  echo "click left 460 380"
  echo "wait 800"
  echo "click left 320 240"
  echo "wait 800"
  echo "click left 320 200"
  echo "wait 1500"
  echo "expect place gamedata/scenes/spaceport/ramp/ramp.plc"
  # The terminal with the card: a chime waited for, then a voice.
  echo "click left 115 440"
  echo "wait 1500"
  echo "click left 480 300"
  echo "wait 3000"
  echo "click left 320 240"
  echo "wait 800"
  echo "click left 50 300"
  echo "wait 1500"
  echo "expect place gamedata/scenes/spaceport/ramp/ramp.plc"
  # Then back and forth: ambient loops and the console lights start and stop.
  for _ in 1 2 3 4 5; do
    echo "click left 115 440"
    echo "wait 1500"
    echo "expect place gamedata/scenes/spaceport/control/control.plc"
    echo "click left 50 300"
    echo "wait 1500"
    echo "expect place gamedata/scenes/spaceport/ramp/ramp.plc"
    echo "click left 345 350"
    echo "wait 1500"
    echo "expect place gamedata/scenes/spaceport/cargo/cargo.plc"
    echo "click left 320 200"
    echo "wait 1500"
    echo "expect place gamedata/scenes/spaceport/ramp/ramp.plc"
  done
  echo "expect var 141 1"
  echo "expect log GFL! Sound engine initialized."
  echo "quit"
} >"$work/sound.rpl"
cd "$work" || exit 1
# The disk driver runs a real audio thread that calls the mixer at the
# device's pace; its output goes nowhere.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
  timeout 300 "$tarvel" --game . --replay sound.rpl >out.txt 2>&1
status=$?
if [ $status -ne 0 ]; then
  echo "FAIL: the replay with sound ended with status $status"
  tail -60 out.txt
  grep -E '!' tarvel.log | grep -v 'RES!\|PKG!\|SCR!' | tail -20
  exit 1
fi
echo "replay with sound played to the end"
