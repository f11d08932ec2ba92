#!/usr/bin/env bash
# Makes default.fnt: DejaVu Sans at 9 pixels through tarvelkit, cut to the
# ten rows its glyphs use, so that text stays inside the PDA's one-line
# fields (text 5 pixels below the top, border 15 below) and title bars
# (13 rows, text 2 below the top). Without a kit that builds fonts, the
# small built-in face of demo_gen, which has the same ten rows.
#   font.sh TARVELKIT DEMO_GEN OUTPUT
set -uo pipefail
kit="$1" gen="$2" out="$3"
ttf=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
rows=10
mkdir -p "$(dirname "$out")"
if [ -x "$kit" ] && [ -f "$ttf" ] &&
   "$kit" font build "$ttf" --name DEFAULT --size 9 -o "$out.tmp" >/dev/null 2>&1 &&
   "$gen" fontfit "$out.tmp" "$out.fit" "$rows" && [ -s "$out.fit" ]; then
  rm -f "$out.tmp"
  mv -f "$out.fit" "$out"
  exit 0
fi
rm -f "$out.tmp" "$out.fit"
echo "demo: tarvelkit cannot build fonts; using the built-in fallback font" >&2
exec "$gen" font "$out"
