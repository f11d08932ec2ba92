#!/usr/bin/env bash
# Makes the demo's sound effects and music with sox, in the one format the
# mixer plays: 8-bit unsigned, stereo, 22050 Hz. The mixer adds its channels
# at full volume with clipping, so music and ambience stay well below full
# scale and leave room for voices and effects on top.
#   sounds.sh GAMEDIR WORKDIR
set -euo pipefail
out="$1/gamedata/sound"
work="$2/sound"
mkdir -p "$out" "$work"
fmt=(-r 22050 -c 2 -b 8 -e unsigned-integer)

gen() {  # gen NAME SOXARGS...   writes $work/NAME.wav (16-bit mono, 22050)
  local name=$1; shift
  sox -q -n -r 22050 -c 1 -b 16 "$work/$name.wav" "$@"
}
final() {  # final NAME SRC [EFFECTS...]  writes $out/NAME.wav in the game format
  local name=$1 src=$2; shift 2
  sox -q -V1 "$src" "${fmt[@]}" "$out/$name.wav" "$@"
}
chord() {  # chord NAME LENGTH FREQ...   a soft pad chord
  local name=$1 len=$2; shift 2
  local parts=() i=0
  for f in "$@"; do
    gen "${name}_$i" synth "$len" sine "$f" synth "$len" sine amod 0.3 40 fade q 0.4 "$len" 0.8 vol 0.22
    parts+=("$work/${name}_$i.wav"); i=$((i + 1))
  done
  sox -q -m "${parts[@]}" "$work/$name.wav"
}
notes() {  # notes NAME LENGTH FREQ...   plucked notes one after the other
  local name=$1 len=$2; shift 2
  local parts=() i=0
  for f in "$@"; do
    if [ "$f" = "-" ]; then
      gen "${name}_$i" trim 0 "$len"
    else
      gen "${name}_$i" synth "$len" pluck "$f" fade q 0.005 "$len" 0.05 vol 0.5
    fi
    parts+=("$work/${name}_$i.wav"); i=$((i + 1))
  done
  sox -q "${parts[@]}" "$work/$name.wav"
}

# Title theme: four slow chords, a 16-second loop (A minor, F, C, G).
chord th1 4 220 261.63 329.63 110
chord th2 4 174.61 220 261.63 87.31
chord th3 4 261.63 329.63 392 130.81
chord th4 4 196 246.94 293.66 98
sox -q "$work/th1.wav" "$work/th2.wav" "$work/th3.wav" "$work/th4.wav" "$work/theme_m.wav"
notes thmel 0.5 659.25 - 587.33 523.25 - 440 - - 698.46 - 659.25 587.33 - 523.25 - - \
  784 - 659.25 - 587.33 523.25 - - 587.33 - 523.25 493.88 - 440 - -
sox -q -m -v 1 "$work/theme_m.wav" -v 0.6 "$work/thmel.wav" "$work/theme_mix.wav"
final theme "$work/theme_mix.wav" reverb 40 50 80 norm -7

# Bar tune: a bouncy loop on the jukebox, 8 seconds.
notes bass 0.25 110 - 164.81 - 110 - 164.81 - 146.83 - 220 - 146.83 - 220 - \
  130.81 - 196 - 130.81 - 196 - 164.81 - 246.94 - 164.81 - 207.65 -
notes lead 0.25 440 523.25 659.25 - 587.33 - 523.25 440 587.33 - 698.46 - 659.25 587.33 523.25 - \
  523.25 - 659.25 783.99 - 659.25 523.25 - 493.88 587.33 - 659.25 - 587.33 493.88 -
sox -q -m "$work/bass.wav" -v 0.7 "$work/lead.wav" "$work/bar_mix.wav"
final bartune "$work/bar_mix.wav" overdrive 5 reverb 20 norm -7

# Door and button click.
gen click synth 0.04 square 1500 fade q 0 0.04 0.035 vol 0.8
final click "$work/click.wav" pad 0 0.02 norm -8

# Ambience of the ramp: wind over the field, a 6-second loop.
gen wind synth 6 brownnoise synth 6 sine amod 0.15 60 lowpass 900 fade q 0.05 6 0.05 vol 0.7
final amb_ramp "$work/wind.wav" norm -12

# Control room: mains hum and fans, 4-second loop.
gen hum1 synth 4 sine 60 vol 0.35
gen hum2 synth 4 pinknoise highpass 2000 lowpass 5000 vol 0.05
gen hum3 synth 4 sine 120 vol 0.12
sox -q -m "$work/hum1.wav" "$work/hum2.wav" "$work/hum3.wav" "$work/hum.wav"
final hum "$work/hum.wav" norm -14

# Cargo bay: a deep rumble with distant clanks, 5-second loop.
gen rumble synth 5 brownnoise lowpass 250 vol 0.8
gen clank synth 0.08 square 320 fade q 0 0.08 0.07 vol 0.3 pad 1.7 3.22
sox -q -m "$work/rumble.wav" "$work/clank.wav" "$work/cargo.wav"
final cargohum "$work/cargo.wav" norm -13

# Bar: murmur of voices and glasses, 6-second loop.
gen murmur synth 6 pinknoise bandpass 500 300 synth 6 sine amod 3.3 70 vol 0.8
gen glass synth 0.3 sine 2637 fade q 0 0.3 0.28 vol 0.15 pad 2.2 3.5
sox -q -m "$work/murmur.wav" "$work/glass.wav" "$work/bar.wav"
final barroom "$work/bar.wav" norm -15

# Terminal sounds.
notes access 0.22 880 1108.73 1318.51 1760
final access "$work/access.wav" pad 0 0.3 norm -6
gen beep synth 0.15 sine 1200 fade q 0.005 0.15 0.03 vol 0.4
final beep "$work/beep.wav"

# Crate lid and picking up the card.
gen thunk synth 0.25 brownnoise lowpass 400 fade q 0 0.25 0.22 vol 0.9
final crate "$work/thunk.wav" norm -5
gen chirp synth 0.3 sine 600:1400 fade q 0.01 0.3 0.1 vol 0.45
final pickup "$work/chirp.wav"

# Soundtrack of the take-off cut-scene: ignition, roar, fading into the sky.
gen roar1 synth 4.2 brownnoise lowpass 600 fade q 0.8 4.2 1.6 vol 0.9
gen roar2 synth 4.2 sine 45:140 fade q 1 4.2 1.2 vol 0.4
sox -q -m "$work/roar1.wav" "$work/roar2.wav" "$work/roar.wav"
final takeoff "$work/roar.wav" norm -3
