#!/bin/sh
# The keyboard interrupt handler in a real X server: key presses and releases light the
# demo's squares while held, and nothing reaches the console.
set -eu
demo=$1
. "$(dirname "$0")/xvfb.sh"
start_xvfb
start_in_window "$demo"
eval "$(xdotool getwindowgeometry --shell "$id")"
status=0
# Squares in flag order: up down left right alt ctrl space enter esc.
check() {  # $1 what is held, $2 nine 0/1 digits
    sleep 0.3
    import -window root "$work/shot.png"
    i=0
    for lit in $(echo "$2" | sed 's/./& /g'); do
        want=555555
        [ "$lit" = 1 ] && want=ffffff
        got=$(pixel "$work/shot.png" $((X + 32 + 64 * i)) $((Y + 32)))
        if [ "$got" != "$want" ]; then
            echo "$1: square $i shows $got, expected $want" >&2
            status=1
        fi
        i=$((i + 1))
    done
}
check "nothing" 000000000
xdotool keydown --window "$id" Up
check "Up" 100000000
xdotool keydown --window "$id" Control_R
check "Up and right Ctrl" 100001000
xdotool keyup --window "$id" Up
xdotool keyup --window "$id" Control_R
check "released" 000000000
xdotool keydown --window "$id" KP_Left
xdotool keydown --window "$id" Alt_L
xdotool keydown --window "$id" space
check "keypad 4, Alt and Space" 001010100
xdotool keyup --window "$id" KP_Left Alt_L space
xdotool type --window "$id" hello
xdotool keydown --window "$id" Return
check "Enter" 000000010
xdotool keyup --window "$id" Return
xdotool key --window "$id" Escape
wait "$app" || { echo "demo ended with status $?: $(cat "$work/stderr.txt")" >&2; status=1; }
[ "$status" -eq 0 ] && echo "real keys drive the handler"
exit $status
