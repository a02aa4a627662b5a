#!/bin/sh
# inkcraft in a real X server, driven by real X input events: the menu, the prompt, a drawing.
# Screenshots of each screen are kept in $SHOTS (default: build/window-shots).
set -eu
inkcraft=$1
pendump=$2
shots=${SHOTS:-$(pwd)/window-shots}
mkdir -p "$shots"
. "$(dirname "$0")/xvfb.sh"
. "$(dirname "$0")/maker.sh"
start_xvfb
cd "$work"
start_in_window "$inkcraft"
eval "$(xdotool getwindowgeometry --shell "$id")"
shot() { import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$shots/$1.png"; }
fail() { echo "$1" >&2; kill "$app" 2>/dev/null; exit 1; }
expect_pixel() {  # name x y rrggbb
    got=$(pixel "$shots/$1.png" "$2" "$3")
    [ "$got" = "$4" ] || fail "$1: pixel ($2, $3) is $got, expected $4"
}
xdotool mousemove --window "$id" 300 100
sleep 0.5
shot menu
expect_pixel menu 205 165 555555   # the first button's dark grey fill
xdotool mousemove --window "$id" 300 165 click 1
sleep 0.5
shot prompt
expect_pixel prompt 160 185 aaaaaa  # the prompt's light grey panel
xdotool type --delay 80 drag.pen
sleep 0.3
shot typed
xdotool key Return
sleep 7   # the countdown
drag 30
xdotool mouseup 1
sleep 0.3
shot drawing
xdotool key q
sleep 0.5
shot after
xdotool mousemove --window "$id" 300 245 click 1
wait "$app" || fail "inkcraft ended with status $?: $(cat "$work/stderr.txt")"
[ -f drag.pen ] || fail "drag.pen was not saved"
"$pendump" drag.pen > samples.txt
# The drag's points were stored as pen-down samples.
missing=0
for i in 5 10 15 20 25 30; do
    grep -q "^$((100 + i * 5)) $((100 + i * 3)) 1\$" samples.txt || missing=$((missing + 1))
done
[ "$missing" -le 1 ] || fail "the saved file misses $missing of 6 points of the drag"

# Ctrl+C during the countdown, before anything is drawn: the earlier drag.pen stays as it was.
cp drag.pen earlier.pen
start_maker
make_as drag.pen
sleep 2
kill -INT "$app"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "inkcraft ended with status $status after Ctrl+C: $(cat "$work/stderr.txt")"
cmp -s drag.pen earlier.pen || fail "Ctrl+C during the countdown replaced drag.pen"
grep -q "nothing was recorded or saved" "$work/stderr.txt" ||
    fail "Ctrl+C during the countdown was not said: $(cat "$work/stderr.txt")"
echo "inkcraft Ctrl+C during the countdown passed"
echo "inkcraft window test passed; screenshots in $shots"
