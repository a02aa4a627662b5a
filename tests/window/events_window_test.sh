#!/bin/sh
# The event queue and the window calls in a real X server: the events example titles its
# window, real clicks leave their dots where they were made, a key sets the window's scale, and
# a scale larger than a window can be is refused.
set -eu
example=$1
. "$(dirname "$0")/xvfb.sh"
start_xvfb
start_in_window "$example"
status=0
fail() {
    echo "$1" >&2
    status=1
}
name=$(xdotool getwindowname "$id")
[ "$name" = "events - inkcraft" ] || fail "the window is titled \"$name\""
eval "$(xdotool getwindowgeometry --shell "$id")"
# A left click leaves a green dot, a right click a cyan one, each 5 pixels across its point.
xdotool mousemove --window "$id" 200 150 click 1
xdotool mousemove --window "$id" 300 200 click 3
sleep 0.3
import -window root "$work/shot.png"
for dot in "200 150 55ff55 left" "300 200 55ffff right"; do
    set -- $dot
    got=$(pixel "$work/shot.png" $((X + $1 + 2)) $((Y + $2 + 2)))
    [ "$got" = "$3" ] || fail "$4 click at ($1, $2): the screen shows $got, not $3"
done
# Key 2: scale 2, the window twice its size.
xdotool key --window "$id" 2
for _ in $(seq 50); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ "$WIDTH" = 1280 ] && break
    sleep 0.1
done
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] || fail "at scale 2 the window is $WIDTH x $HEIGHT"
xdotool key --window "$id" Escape
wait "$app" || fail "the example ended with status $?: $(cat "$work/stderr.txt")"
# A scale no window can have opens none, and says the largest one.
if INK_HOST=window INK_SCALE=26 "$example" 2>"$work/stderr.txt"; then
    fail "INK_SCALE=26 opened a window"
fi
grep -q "INK_SCALE=26 is larger than a window can be, 25 at most" "$work/stderr.txt" ||
    fail "INK_SCALE=26: $(cat "$work/stderr.txt")"
[ "$status" -eq 0 ] && echo "real input comes as events, and the window follows the program"
exit $status
