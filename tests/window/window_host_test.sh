#!/bin/sh
# The window host in a real X server: the demo's colour bars reach the screen.
set -eu
demo=$1
. "$(dirname "$0")/xvfb.sh"
start_xvfb
start_in_window "$demo"
eval "$(xdotool getwindowgeometry --shell "$id")"
import -window root "$work/shot.png"
status=0
# Bands of colours 1, 4, 10 and 14 of the default palette, 160 pixels each.
for band in "0 0000aa" "1 aa0000" "2 55ff55" "3 ffff55"; do
    set -- $band
    got=$(pixel "$work/shot.png" $((X + $1 * 160 + 80)) $((Y + 100)))
    if [ "$got" != "$2" ]; then
        echo "band $1: expected $2, the screen shows $got" >&2
        status=1
    fi
done
xdotool key --window "$id" q
wait "$app" || { echo "demo ended with status $?: $(cat "$work/stderr.txt")" >&2; status=1; }
[ "$status" -eq 0 ] && echo "window shows the frame"
exit $status
