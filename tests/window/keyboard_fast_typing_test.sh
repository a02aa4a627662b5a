#!/bin/sh
# Keys typed into the window faster than the program reads them all reach it, in order: at the
# maker's name prompt, one burst of 32 keys (eleven x, eleven Backspace, fast.pen, Enter, and
# the q that ends the recording) saves fast.pen. Should keys beyond the BIOS buffer's 15 be
# lost, the name is never finished and nothing is saved.
set -eu
inkcraft=$1
. "$(dirname "$0")/xvfb.sh"
start_xvfb
cd "$work"
start_in_window "$inkcraft"
xdotool mousemove --window "$id" 300 165 click 1  # "make": the name prompt
sleep 1
# shellcheck disable=SC2046
xdotool key --window "$id" --delay 0 $(for _ in $(seq 11); do printf 'x '; done) \
    $(for _ in $(seq 11); do printf 'BackSpace '; done) f a s t period p e n Return q
# The countdown, then the recording ends at once on the q that waited for it.
for _ in $(seq 200); do
    [ -s fast.pen ] && break
    sleep 0.1
done
if [ ! -s fast.pen ]; then
    kill "$app" 2>/dev/null
    echo "fast.pen was not saved: keys of the burst were lost" >&2
    exit 1
fi
xdotool mousemove --window "$id" 300 245 click 1  # "exit"
wait "$app" || { echo "inkcraft ended with status $?: $(cat "$work/stderr.txt")" >&2; exit 1; }
echo "a burst of keys reached the name field whole"
