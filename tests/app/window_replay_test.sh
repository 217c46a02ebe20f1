#!/bin/sh
# A run recorded in a real window (Xvfb, real mouse presses and drags from xdotool) replays
# headless to the hash the window wrote, and the recording holds the drags.
# Usage: window_replay_test.sh BULLRUN ASSETS_DIR. Skips (exit 77) when no X server can start.
bullrun="$1"
assets="$2"
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1; then
  echo "skipped: xvfb-run or xdotool is not installed"; exit 77
fi
# In a sanitizer build: the X client libraries (libdbus) and the GL driver keep allocations
# past exit that are not the game's; the headless tests check the game's own leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat > "$dir/play.sh" <<PLAY
"$bullrun" --assets "$assets" --level 3 --save-dir "$dir/save" --record "$dir/run.replay" > "$dir/window.txt" 2>&1 &
game=\$!
for i in 1 2 3 4 5 6 7 8 9 10; do
  w=\$(xdotool search --name "Bull Run" 2>/dev/null | head -1)
  [ -n "\$w" ] && break
  sleep 1
done
[ -n "\$w" ] || { kill \$game; echo "no window appeared"; exit 1; }
# A sanitizer build takes a while from its window to its first playable frame.
sleep 3
xdotool mousemove --window \$w 270 700 mousedown 1
sleep 0.5
for i in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove --window \$w \$((270 + i * 8)) 700; sleep 0.1; done
sleep 1
xdotool mouseup 1
sleep 0.5
kill -TERM \$game
wait \$game
PLAY
if ! xvfb-run -a -s "-screen 0 600x1000x24" sh "$dir/play.sh" > "$dir/xvfb.txt" 2>&1; then
  if grep -q "no window appeared\|cannot open display\|Xvfb failed" "$dir/xvfb.txt"; then
    echo "skipped: the X server could not start or show a window"; cat "$dir/xvfb.txt"; exit 77
  fi
  echo "the recorded window run failed:"; cat "$dir/xvfb.txt" "$dir/window.txt"; exit 1
fi
recorded=$(sed -n 's/^hash: //p' "$dir/window.txt")
moves=$(grep -c '"move"' "$dir/run.replay")
[ -n "$recorded" ] || { echo "the window printed no hash:"; cat "$dir/window.txt"; exit 1; }
[ "$moves" -ge 5 ] || { echo "the recording holds $moves finger moves, expected the drag's"; exit 1; }
replayed=$("$bullrun" --assets "$assets" --replay "$dir/run.replay" 2>&1 | sed -n 's/^hash: //p')
[ "$replayed" = "$recorded" ] || { echo "replayed hash '$replayed', recorded '$recorded'"; exit 1; }
grep -q '"x":0.0000' "$dir/window.txt" && { echo "the drag did not move the player sideways"; exit 1; }
echo "window run of $moves moves replayed to $recorded"
