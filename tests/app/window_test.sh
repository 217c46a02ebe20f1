#!/bin/sh
# The game in a real window under Xvfb: starts `bullrun --level 1 --trace`, presses and drags
# with the real mouse through xdotool, and checks from the trace (a line per finger event and
# game state, with the runner's lateral offset) and a screenshot of the window that the run
# started and the runner moved sideways.
# Usage: window_test.sh BULLRUN. Exit 77 (skipped) only when Xvfb cannot start.
set -u
bullrun=$1
screen='-screen 0 1280x1024x24'

if [ "${2:-}" != "--inside" ]; then
  if ! out=$(xvfb-run -a -s "$screen" true 2>&1); then
    echo "SKIP: Xvfb cannot start here ($out); the window test needs an X server"
    exit 77
  fi
  exec xvfb-run -a -s "$screen" sh "$0" "$bullrun" --inside
fi

for tool in xdotool import identify compare convert; do
  command -v $tool > /dev/null || { echo "FAIL: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
# In a sanitizer build: the X client libraries (libdbus) and the GL driver keep allocations
# past exit that are not the game's; the game's own leaks are checked by the headless and
# offscreen tests, which play the same code without them.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
dir=$(mktemp -d)
trap 'kill $pid 2> /dev/null; rm -rf "$dir"' EXIT
# Waits (up to 30 s: a loaded machine draws slowly) until the trace has a line matching $1.
await() {
  for _ in $(seq 1 150); do
    grep -q "$1" "$dir/trace.txt" && return 0
    sleep 0.2
  done
  fail "waited 30 s for '$1' in the trace"
}
fail() {
  echo "FAIL: $*"
  echo "--- trace"; grep -v ' move ' "$dir/trace.txt" | head -40
  echo "--- stderr"; head -20 "$dir/err.txt"
  exit 1
}

"$bullrun" --level 1 --trace --save-dir "$dir/save" > "$dir/trace.txt" 2> "$dir/err.txt" &
pid=$!
wid=
for _ in $(seq 1 100); do
  # The loading scene's window says "Bull Run - 加载中"; the game's is "Bull Run".
  wid=$(xdotool search --name "^Bull Run\$" 2> /dev/null | head -n 1)
  [ -n "$wid" ] && break
  kill -0 $pid 2> /dev/null || fail "bullrun ended before its window appeared"
  sleep 0.2
done
[ -n "$wid" ] || fail "no window named Bull Run within 20 s"
sleep 1.5  # the level builds and the first frames draw
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 540 ] && [ "$HEIGHT" = 960 ] || fail "the window is ${WIDTH}x${HEIGHT}, not 540x960"
import -window "$wid" "$dir/before.png" || fail "the window could not be captured"

# Press in the lower middle, drag right, then far left, and let go.
# Each phase waits for the game to have seen it, so a slow frame rate cannot lose an event.
xdotool mousemove --window "$wid" 270 700 mousedown 1
await '^trace .* state Ingame '
for x in 300 330 360 390 420 450; do xdotool mousemove --window "$wid" $x 700; sleep 0.05; done
await '^trace .* move 0 .* x=[0-9]*\.[0-9]*[1-9]'
sleep 0.5
for x in 400 350 300 250 200 150 100 80; do xdotool mousemove --window "$wid" $x 700; sleep 0.05; done
await '^trace .* move 0 .* x=-'
sleep 0.5
xdotool mouseup 1
await '^trace .* up 0 '
import -window "$wid" "$dir/after.png" || fail "the window could not be captured after the drag"
kill -TERM $pid
wait $pid
code=$?
[ $code = 0 ] || fail "bullrun exited with $code after SIGTERM (a closed window quits with 0)"

# The trace: the real mouse went down, the run started, the finger moved, the runner went
# right and then left of the centre line.
grep -q '^trace .* down 0 ' "$dir/trace.txt" || fail "no finger-down in the trace"
grep -q '^trace .* state Ingame ' "$dir/trace.txt" || fail "the run never started (no state Ingame)"
moves=$(grep -c '^trace .* move 0 ' "$dir/trace.txt")
[ "$moves" -ge 2 ] || fail "only $moves finger moves arrived"
grep -q '^trace .* up 0 ' "$dir/trace.txt" || fail "no finger-up in the trace"
range=$(sed -n 's/^trace .* x=\(-*[0-9.]*\)$/\1/p' "$dir/trace.txt" |
  awk 'NR == 1 { lo = $1; hi = $1 } { if ($1 < lo) lo = $1; if ($1 > hi) hi = $1 } END { printf "%.2f %.2f", lo, hi }')
lo=${range% *}
hi=${range#* }
awk -v lo="$lo" -v hi="$hi" 'BEGIN { exit !(hi > 0.3 && lo < -0.3) }' ||
  fail "the runner did not move sideways both ways (lateral offset from $lo to $hi)"

# The screenshot: the window's size, a real picture (not one flat colour), and the scene moved on.
size=$(identify -format '%wx%h' "$dir/after.png")
[ "$size" = 540x960 ] || fail "the screenshot is $size, not 540x960"
colours=$(convert "$dir/after.png" -format '%k' info:)
[ "$colours" -ge 64 ] || fail "the screenshot has only $colours colours: nothing was drawn"
changed=$(compare -metric AE -fuzz 5% "$dir/before.png" "$dir/after.png" null: 2>&1 | cut -d' ' -f1)
[ "${changed%.*}" -ge 5000 ] || fail "only $changed pixels changed between the start and after the drag"
# The same play as a script in the window: its screenshot step captures the window's frames.
cat > "$dir/play.txt" << SCRIPT
wait 1
press 540 1400
drag 540 1400 800 1400 0.5
expect state Ingame
expect visible ingame_panel/CoinBadge
screenshot $dir/scripted.png
release
SCRIPT
"$bullrun" --script "$dir/play.txt" --save-dir "$dir/save2" > "$dir/script.txt" 2>&1 ||
  { cat "$dir/script.txt"; fail "the script in the window did not pass"; }
grep -q "passed at" "$dir/script.txt" || fail "the script in the window did not say it passed"
size=$(identify -format '%wx%h' "$dir/scripted.png") || fail "the script's screenshot was not written"
[ "$size" = 540x960 ] || fail "the script's screenshot is $size, not 540x960"
colours=$(convert "$dir/scripted.png" -format '%k' info:)
[ "$colours" -ge 64 ] || fail "the script's screenshot has only $colours colours: nothing was drawn"
echo "PASS: run started, lateral offset from $lo to $hi, $moves finger moves, $changed pixels changed"
