#!/usr/bin/env bash
# Smoke test in a real X window: start the demo under Xvfb, look at the
# window, click "New game" with xdotool, check the picture changed to the
# ramp, then SIGTERM must shut the engine down cleanly (status 0).
set -u
build=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb xdotool import convert compare; do
  command -v $tool >/dev/null || { echo "xvfb_smoke: $tool not installed; skipped"; exit 77; }
done
[ -f "$build/demo/thetarvel.rc" ] || { echo "xvfb_smoke: demo not built; skipped"; exit 77; }

work=$(mktemp -d)
trap 'kill $engine $xvfb 2>/dev/null; wait 2>/dev/null; [ -n "${XVFB_SMOKE_KEEP:-}" ] && cp "$work"/*.png "$XVFB_SMOKE_KEEP"/; rm -rf "$work"' EXIT
# Sound is not what this test looks at; keep the audio device out of it.
bash "$src/tests/support/copy_demo.sh" "$build/demo" "$work/game" SoundDriver=none

# The server picks a free display itself: runs side by side never share one.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(head -1 "$work/display")
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$build/tarvel" --game "$work/game" >"$work/out.txt" 2>&1 &
engine=$!

win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --name tarvel 2>/dev/null | head -1)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "xvfb_smoke: no window"; cat "$work/out.txt"; exit 1; }

# The banner waits three seconds before the licence screen appears.
sleep 5
eval "$(xdotool getwindowgeometry --shell "$win")"
scale=$(( WIDTH / 640 )); [ $scale -ge 1 ] || scale=1
import -window root "$work/licence.png"
mean=$(convert "$work/licence.png" -colorspace Gray -format '%[fx:mean]' info:)
echo "licence screen mean brightness $mean, window ${WIDTH}x${HEIGHT} scale $scale"
awk -v m="$mean" 'BEGIN { exit !(m > 0.02) }' || { echo "xvfb_smoke: the screen is black"; exit 1; }

# "New game" is the button at 220,250-420,282 of the licence screen.
xdotool mousemove --window "$win" $(( 320 * scale )) $(( 266 * scale ))
sleep 0.3
xdotool click 1
sleep 2
import -window root "$work/ramp.png"
diff=$(compare -metric AE -fuzz 5% "$work/licence.png" "$work/ramp.png" null: 2>&1 | cut -d' ' -f1)
echo "pixels changed after the click: $diff"
awk -v d="$diff" -v s="$scale" 'BEGIN { exit !(d > 640*480*s*s/4) }' || { echo "xvfb_smoke: the click did not change the place"; exit 1; }

kill -TERM $engine
status=0; wait $engine || status=$?
engine=""
echo "engine exit status after SIGTERM: $status"
[ $status -eq 0 ] || { cat "$work/out.txt"; tail -20 "$work/game/tarvel.log"; exit 1; }
grep -q "ExitGame" "$work/game/tarvel.log" || { echo "xvfb_smoke: no clean shutdown in the log"; exit 1; }
echo "xvfb_smoke: ok"
