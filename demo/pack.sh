#!/usr/bin/env bash
# Makes the packed variant of the demo, OUTDIR: the same game with its data
# in package files behind gamedata.idx (only thetarvel.rc stays a plain
# file, it is read before the game directory is entered). Best effort: a kit
# that cannot pack leaves the variant out.
#   pack.sh TARVELKIT GAMEDIR WORKDIR OUTDIR
set -uo pipefail
kit="$1" game="$2" root="$3/packroot" out="$4"
if ! [ -x "$kit" ] || ! "$kit" pack --help >/dev/null 2>&1; then
  echo "demo: no working tarvelkit at $kit; the packed demo is left out" >&2
  exit 0
fi
rm -rf "$root" "$out"
mkdir -p "$root" "$out"
cp -r "$game/gamedata" "$game/default.fnt" "$game/keymap.default" "$root/"
if "$kit" pack -o "$out" --package scenes.pak=gamedata/scenes --package sound.pak=gamedata/sound \
      --package voices.pak=gamedata/v "$root" >"$3/pack.log" 2>&1; then
  cp "$game/thetarvel.rc" "$out/"
else
  echo "demo: tarvelkit pack failed; the packed demo is left out:" >&2
  cat "$3/pack.log" >&2
  rm -rf "$out"
fi
exit 0
