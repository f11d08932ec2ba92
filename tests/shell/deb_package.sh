#!/usr/bin/env bash
# The Debian package: cpack -G DEB makes tarvel_VERSION_ARCH.deb from the
# build, lintian finds no error in it, and (as root) it installs with
# dpkg -i, its launcher plays the installed demo from a copy in a scratch
# home (a short replay on SDL's dummy drivers), refreshes an older copy
# without losing the player's files, and the package removes cleanly.
#   deb_package.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
for tool in cpack dpkg-deb lintian; do
  command -v "$tool" >/dev/null || skip "needs $tool (apt-get install lintian dpkg-dev cmake)"
done
command -v sox >/dev/null && command -v espeak-ng >/dev/null || skip "building the demo needs sox and espeak-ng"
[ -f "$build/CPackConfig.cmake" ] || skip "no CPackConfig.cmake in $build"
if grep -Eq '^TARVEL_(SANITIZE|TSAN|FUZZ):BOOL=ON' "$build/CMakeCache.txt"; then
  skip "packages are made from a build without sanitizers"
fi
work=$(mktemp -d)
installed_here=0
cleanup() {
  if [ $installed_here -eq 1 ]; then
    dpkg -r tarvel >"$work/remove.txt" 2>&1 || cat "$work/remove.txt"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.txt" 2>&1) || { cat "$work/cpack.txt"; fail "cpack -G DEB"; }
deb=$(ls "$work"/out/tarvel_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { cat "$work/cpack.txt"; fail "cpack made no tarvel_*.deb"; }

# What the package holds.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/files.txt"
for f in /usr/bin/tarvel /usr/bin/tarvelkit /usr/games/tarvel-demo \
         /usr/share/tarvel/demo/thetarvel.rc /usr/share/tarvel/demo/default.fnt \
         /usr/share/tarvel/demo/gamedata/scenes/spaceport/ramp/ramp.plc \
         /usr/share/applications/tarvel-demo.desktop /usr/share/icons/hicolor/scalable/apps/tarvel.svg \
         /usr/share/man/man6/tarvel.6.gz /usr/share/man/man6/tarvel-demo.6.gz /usr/share/man/man1/tarvelkit.1.gz \
         /usr/share/doc/tarvel/copyright /usr/share/doc/tarvel/changelog.gz; do
  grep -qx "$f" "$work/files.txt" || fail "the package lacks $f"
done
stray=$(grep -E 'CMakeFiles|Makefile|\.cmake$|\.log$|\.sav$|\.tmp$|\.bmp$' "$work/files.txt")
[ -z "$stray" ] || fail "build or run leftovers in the package: $stray"
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "the package does not depend on SDL2"

# lintian: no errors (warnings and notes are printed, not failures).
lintian "$deb" >"$work/lintian.txt" 2>&1
if grep -q '^E:' "$work/lintian.txt"; then
  cat "$work/lintian.txt"
  fail "lintian finds errors"
fi
grep '^W:' "$work/lintian.txt" || true
echo "lintian: no errors"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing the package needs root; built and checked $deb"
  exit 77
fi
if dpkg-query -W -f='${Status}' tarvel 2>/dev/null | grep -q "install ok installed"; then
  echo "SKIP: a tarvel package is already installed here; it is left alone (built and checked $deb)"
  exit 77
fi
dpkg -i "$deb" >"$work/install.txt" 2>&1 || { cat "$work/install.txt"; fail "dpkg -i"; }
installed_here=1
[ -x /usr/bin/tarvel ] && [ -x /usr/games/tarvel-demo ] || fail "dpkg -i installed no tarvel or tarvel-demo"
/usr/bin/tarvelkit lint /usr/share/tarvel/demo >"$work/lint.txt" 2>&1 || { cat "$work/lint.txt"; fail "the installed demo does not lint"; }

# play HOME XDG_DATA_HOME: the launcher as the desktop entry starts it.
play() {
  env -i PATH=/usr/bin:/bin:/usr/games HOME="$1" ${2:+XDG_DATA_HOME="$2"} \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout 120 tarvel-demo --replay "$src/demo/replay/newgame.rpl" >"$work/run.txt" 2>&1
}
grep -q '^Exec=tarvel-demo' /usr/share/applications/tarvel-demo.desktop || fail "the desktop entry does not start tarvel-demo"
home="$work/home"
mkdir -p "$home"
play "$home" "" || { cat "$work/run.txt"; fail "the installed demo did not play (status $?)"; }
copy="$home/.local/share/tarvel/demo"
[ -f "$copy/thetarvel.rc" ] && [ -f "$copy/tarvel.log" ] || fail "the demo was not played from a copy in ~/.local/share"
grep -q "main(): returning 0" "$copy/tarvel.log" || fail "the game in the copy did not end cleanly"
[ -w "$copy/gamedata/items.dat" ] || fail "the copy is not writable by the player"
[ ! -e /usr/share/tarvel/demo/tarvel.log ] || fail "the game wrote into the installed demo"

# An older copy is refreshed: lost game files come back, the player's
# settings and saves stay.
echo "# the player's own" >>"$copy/thetarvel.rc"
echo save >"$copy/mine.sav"
rm "$copy/gamedata/items.dat"
play "$home" "" && fail "a copy not older than the installed game was refreshed (items.dat came back)"
touch -d '2000-01-01' "$copy/.installed"
play "$home" "" || { cat "$work/run.txt"; fail "the refreshed copy did not play"; }
[ -f "$copy/gamedata/items.dat" ] || fail "refreshing an older copy did not restore its game files"
grep -q "the player's own" "$copy/thetarvel.rc" || fail "refreshing the copy overwrote the player's settings"
[ -f "$copy/mine.sav" ] || fail "refreshing the copy lost a saved game"

# XDG_DATA_HOME chooses where the copy goes.
play "$work/home2" "$work/xdg" || { cat "$work/run.txt"; fail "the demo did not play with XDG_DATA_HOME"; }
[ -f "$work/xdg/tarvel/demo/tarvel.log" ] || fail "XDG_DATA_HOME was not used for the copy"

dpkg -r tarvel >"$work/remove.txt" 2>&1 || { cat "$work/remove.txt"; fail "dpkg -r"; }
installed_here=0
[ ! -e /usr/bin/tarvel ] && [ ! -e /usr/share/tarvel/demo/thetarvel.rc ] || fail "dpkg -r left the package's files"
echo "PASS: $(basename "$deb") lints without errors, installs, plays its demo from ~/.local/share, removes"
