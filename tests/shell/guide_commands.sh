#!/usr/bin/env bash
# Runs the commands of docs/authoring.md as they stand, in their order, in an
# empty folder: the guide's game must be made, checked, played by its replay,
# saved, inspected and packed. The installation at the end is left out (it
# builds the whole tree), and so is the one command that opens a window
# (tarvel --game without a replay), which runs here with the dummy drivers
# for a moment only.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
guide="$src/docs/authoring.md"
[ -x "$build/tarvelkit" ] && [ -x "$build/tarvel" ] || { echo "no tarvel or tarvelkit in $build"; exit 77; }
for tool in convert sox; do
    command -v $tool >/dev/null || { echo "skipped: $tool missing"; exit 77; }
done
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || { echo "skipped: DejaVu Sans missing"; exit 77; }
tmp=$(mktemp -d)
[ -n "${KEEP_GUIDE:-}" ] || trap 'rm -rf "$tmp"' EXIT

# Every ```sh block but those of the installation section, one after the
# other; the blocks between <!-- demo --> and <!-- /demo --> run apart, in
# a source tree whose build/demo is a copy of the built demo.
awk '/^## 22\./ { skip = 1 } /^## 23\./ { skip = 0 } /^<!-- demo -->$/ { demo = 1 } /^<!-- \/demo -->$/ { demo = 0 }
     skip || demo { next } /^```sh$/ { on = 1; next } /^```$/ { on = 0; next } on' "$guide" >"$tmp/guide.sh"
awk '/^<!-- demo -->$/ { demo = 1 } /^<!-- \/demo -->$/ { demo = 0 }
     !demo { next } /^```sh$/ { on = 1; next } /^```$/ { on = 0; next } on' "$guide" >"$tmp/demo.sh"
# Coverage files come from the engine's --coverage; without it those lines wait.
if ! "$build/tarvel" --help | grep -q -- --coverage; then
    echo "note: this tarvel has no --coverage; the coverage commands are left out"
    grep -v -e '--coverage' -e 'tarvelkit cover' "$tmp/guide.sh" >"$tmp/guide2.sh" && mv "$tmp/guide2.sh" "$tmp/guide.sh"
fi
cat >"$tmp/run.sh" <<EOF
set -eu
export PATH="$build:\$PATH" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# The interactive run: the game starts and is ended after a moment.
tarvel() { case " \$* " in *" --replay "*) command tarvel "\$@" ;; *) timeout 2 "$build/tarvel" "\$@" || [ \$? -eq 124 ] ;; esac; }
cd "$tmp/work"
EOF
cat "$tmp/guide.sh" >>"$tmp/run.sh"
mkdir "$tmp/work"
if ! bash -x "$tmp/run.sh" >"$tmp/out.txt" 2>&1; then
    tail -40 "$tmp/out.txt"
    echo "FAIL: a command of the guide failed"
    exit 1
fi
# The demo's commands, when the demo is built.
if [ -s "$tmp/demo.sh" ] && [ -f "$build/demo/thetarvel.rc" ]; then
    mkdir -p "$tmp/src/build"
    bash "$src/tests/support/copy_demo.sh" "$build/demo" "$tmp/src/build/demo"
    { sed -n '1,/^cd /p' "$tmp/run.sh" | sed "s|^cd .*|cd \"$tmp/src\"|"; cat "$tmp/demo.sh"; } >"$tmp/run-demo.sh"
    if ! bash -x "$tmp/run-demo.sh" >"$tmp/out-demo.txt" 2>&1; then
        tail -40 "$tmp/out-demo.txt"
        echo "FAIL: a demo command of the guide failed"
        exit 1
    fi
    grep -q 'control.plc:29: display_tga PIC_CONTROL' "$tmp/src/build/try/tower.trace" ||
        { tail -40 "$tmp/out-demo.txt"; echo "FAIL: the demo's trace"; exit 1; }
    [ -f "$tmp/src/build/try/tower-after.bmp" ] && [ -s "$tmp/src/build/try/tower.cov" ] ||
        { tail -40 "$tmp/out-demo.txt"; echo "FAIL: the demo's shot and coverage"; exit 1; }
fi
fail() { tail -40 "$tmp/out.txt"; echo "FAIL: $*"; exit 1; }
# What the commands printed: clean checks, a replay that ended well, a save.
[ "$(grep -c 'mygame: 0 errors, 0 warnings\|^\.: 0 errors, 0 warnings' "$tmp/out.txt")" -ge 2 ] || fail "lint of the game"
grep -q '^\.\./mygame-packed: 0 errors, 0 warnings' "$tmp/out.txt" || fail "lint of the packed game"
grep -qx '0' "$tmp/out.txt" || fail "the replay's exit status"
grep -q '^slot1.sav: a saved game' "$tmp/out.txt" || fail "save info"
[ -f "$tmp/work/mygame/hall-map.png" ] || fail "the hall's map"
[ -f "$tmp/work/mygame/game.svg" ] || [ -f "$tmp/work/mygame/game.dot" ] || fail "the graph"
# Seeing inside: the console's answers, the overlay's shot, the trace.
grep -qx 'var 190 = 1 (was 0)' "$tmp/out.txt" || fail "the console's answers"
grep -qx "error: unknown command 'frobnicate' (help lists the commands)" "$tmp/out.txt" || fail "the console's error"
[ -f "$tmp/work/mygame/hall-overlay.bmp" ] || fail "the overlay's shot"
grep -q '^TRC! gamedata/scenes/hall/hall.plc:12: say You take the key. -> stay, set 110=1 190=1$' \
    "$tmp/work/mygame/walk.trace" || fail "the trace"
echo "every command of the guide ran"
