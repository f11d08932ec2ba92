#!/usr/bin/env bash
# Makes the take-off cut-scene gamedata/video/takeoff.aaf: demo_gen draws the
# 320x200 frames, tarvelkit builds them into an AAF video of JPEG frames with
# the soundtrack gamedata/sound/takeoff.wav in a mixer slot. Without a
# working tarvelkit (a build with TARVEL_DEMO_USE_KIT off that names none)
# the video is left out, and the game then skips "play_anim".
#   video.sh TARVELKIT DEMO_GEN WORKDIR GAMEDIR
set -uo pipefail
kit="$1" gen="$2" work="$3/takeoff" game="$4"
out="$game/gamedata/video/takeoff.aaf"
rm -rf "$work"; mkdir -p "$work" "$(dirname "$out")"
"$gen" takeoff "$work" || exit 1
if ! [ -x "$kit" ] || ! "$kit" aaf --help >/dev/null 2>&1; then
  echo "demo: no working tarvelkit at $kit; the cut-scene is left out" >&2
  exit 0
fi
# The roar plays once from a mixer slot: an opening sound would loop on
# after the video. It is silenced when the last picture has been shown.
frames=("$work"/frame_*.ppm)
if "$kit" aaf build -o "$out.tmp" --kind jpeg --fps 12 --quality 85 \
      --mixer 0=gamedata/sound/takeoff.wav --add 0@1 --stop "0@$((${#frames[@]} + 1))" \
      "${frames[@]}" >"$work/kit.log" 2>&1 && [ -s "$out.tmp" ]; then
  mv -f "$out.tmp" "$out"
else
  rm -f "$out.tmp"
  echo "demo: tarvelkit aaf build failed; the cut-scene is left out:" >&2
  cat "$work/kit.log" >&2
fi
exit 0
