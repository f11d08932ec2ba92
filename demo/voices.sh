#!/usr/bin/env bash
# Speaks the lines of voices.txt with espeak-ng and converts them with sox
# to the mixer's format (8-bit unsigned, stereo, 22050 Hz).
#   voices.sh LINESFILE GAMEDIR WORKDIR
set -euo pipefail
lines="$1"
out="$2/gamedata/v"
work="$3/voices"
mkdir -p "$out" "$work"
while IFS='|' read -r name voice text; do
  case "$name" in ''|'#'*) continue ;; esac
  espeak-ng -v "$voice" -s 150 -w "$work/$name.wav" "$text"
  sox -q -V1 "$work/$name.wav" -r 22050 -c 2 -b 8 -e unsigned-integer "$out/$name.wav" \
    highpass 80 reverb 15 norm -3 pad 0.05 0.15
done < "$lines"
