#!/usr/bin/env bash
# Makes the take-off cut-scene gamedata/video/takeoff.aaf: demo_gen draws the
# 320x200 frames, tarvelkit packs them as JPEG frames with the soundtrack
# gamedata/sound/takeoff.wav. Without a kit that can build AAF files the
# video is left out (the game then skips "play_anim").
#   video.sh TARVELKIT DEMO_GEN WORKDIR GAMEDIR
set -uo pipefail
kit="$1" gen="$2" work="$3/takeoff" game="$4"
out="$game/gamedata/video/takeoff.aaf"
rm -rf "$work"; mkdir -p "$work" "$(dirname "$out")"
"$gen" takeoff "$work" || exit 1
if ! [ -x "$kit" ] || ! "$kit" aaf --help >/dev/null 2>&1; then
  echo "demo: tarvelkit cannot build AAF videos yet; the cut-scene is left out" >&2
  exit 0
fi
if (cd "$game" && "$kit" aaf build --fps 12 --sound gamedata/sound/takeoff.wav \
      -o "$out.tmp" "$work"/frame_*.ppm) >/dev/null 2>&1 && [ -s "$out.tmp" ]; then
  mv -f "$out.tmp" "$out"
else
  rm -f "$out.tmp"
  echo "demo: tarvelkit aaf build failed; the cut-scene is left out" >&2
fi
exit 0
