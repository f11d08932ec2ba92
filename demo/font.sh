#!/usr/bin/env bash
# Makes default.fnt: the DejaVu Sans font through tarvelkit when the kit can
# build fonts (it needs FreeType) and the font is installed, else the small
# built-in face of demo_gen, so the demo always has a font.
#   font.sh TARVELKIT DEMO_GEN OUTPUT
set -uo pipefail
kit="$1" gen="$2" out="$3"
ttf=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
mkdir -p "$(dirname "$out")"
if [ -x "$kit" ] && [ -f "$ttf" ] &&
   "$kit" font build "$ttf" --name DEFAULT --size 11 -o "$out.tmp" >/dev/null 2>&1 &&
   [ -s "$out.tmp" ]; then
  mv -f "$out.tmp" "$out"
  exit 0
fi
rm -f "$out.tmp"
echo "demo: tarvelkit cannot build the DejaVu font here; using the built-in fallback font" >&2
exec "$gen" font "$out"
