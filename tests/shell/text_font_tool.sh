#!/usr/bin/env bash
# tarvelkit font: build a ZFON file from DejaVu Sans and read text back with
# the engine's loader.
set -u
build=$1
kit="$build/tarvelkit"
ttf=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[ -x "$kit" ] || { echo "no tarvelkit in $build"; exit 77; }
[ -f "$ttf" ] || { echo "skipped: $ttf missing (package fonts-dejavu-core)"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$kit" font --help | grep -q "font build SRC" || fail "--help"
if ! "$kit" font build "$ttf" --name DEFAULT --size 14 -o "$tmp/probe.fnt" 2>"$tmp/err"; then
    grep -q "unavailable" "$tmp/err" && { echo "skipped: built without FreeType"; exit 77; }
    cat "$tmp/err"; fail "build of DEFAULT"
fi

"$kit" font build "$ttf" --name DEFAULT --size 14 "$bold" --name BOLD --size 14 \
    "$ttf" --name SMALL --size 10 -o "$tmp/default.fnt" 2>/dev/null || fail "build of three fonts"
[ "$(head -c 4 "$tmp/default.fnt")" = ZFON ] || fail "magic"

# An H: two upright strokes joined by a bar, about 10 rows tall.
"$kit" font show "$tmp/default.fnt" DEFAULT H >"$tmp/h.txt" || fail "show"
cat "$tmp/h.txt"
rows=$(wc -l <"$tmp/h.txt")
[ "$rows" -ge 14 ] && [ "$rows" -le 20 ] || fail "height $rows for a 14 px font"
strokes=$(grep -cE '^ *#+ +#+$' "$tmp/h.txt")
bar=$(grep -cE '^ *#{7,}$' "$tmp/h.txt")
[ "$strokes" -ge 7 ] && [ "$bar" -ge 1 ] || fail "the H is not an H ($strokes stroke rows, $bar bar rows)"

# Wider text for wider strings; the bold and small fonts are there too.
w1=$("$kit" font show "$tmp/default.fnt" DEFAULT "ii" | awk '{ if (length > m) m = length } END { print m }')
w2=$("$kit" font show "$tmp/default.fnt" DEFAULT "iiii" | awk '{ if (length > m) m = length } END { print m }')
[ "$w2" -gt "$w1" ] || fail "widths $w1 and $w2"
"$kit" font show "$tmp/default.fnt" BOLD "Tarvel" | grep -q '#' || fail "BOLD"
small=$("$kit" font show "$tmp/default.fnt" SMALL "x" | wc -l)
[ "$small" -lt "$rows" ] || fail "SMALL is not smaller"

# Failures: exit 1 and a message on stderr.
expect_fail() {
    if "$kit" "$@" >"$tmp/out" 2>"$tmp/err"; then fail "succeeded: $*"; fi
    [ -s "$tmp/err" ] || fail "no message: $*"
}
expect_fail font show "$tmp/default.fnt" default "x"          # names are case-sensitive
expect_fail font show "$tmp/missing.fnt" DEFAULT "x"
printf 'ZFONxx' >"$tmp/bad.fnt"
expect_fail font show "$tmp/bad.fnt" DEFAULT "x"
expect_fail font build "$ttf" --name DEFAULT -o "$tmp/x.fnt"    # no size
expect_fail font build "$ttf" --name A --size 14 "$ttf" --name A --size 12 -o "$tmp/x.fnt"
expect_fail font build "$ttf" --name ABCDEFGHIJKLMNOPQ --size 14 -o "$tmp/x.fnt"
expect_fail font build "$tmp/missing.ttf" --name A --size 14 -o "$tmp/x.fnt"
expect_fail font build "$ttf" --name A --size 14 -o "$tmp/no/such/dir/x.fnt"
expect_fail font frobnicate
echo "ok"
