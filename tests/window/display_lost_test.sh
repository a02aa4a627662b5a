#!/bin/sh
# inkcraft loses its X server while a drawing is under way: the drawing is saved under its name,
# or under a recovery name when its name cannot take it, and the maker ends with status 1 at once
# (no wait on the dead connection). The generous limit on the wait fails only a hang.
set -eu
inkcraft=$1
pendump=$2
. "$(dirname "$0")/xvfb.sh"
. "$(dirname "$0")/maker.sh"
cd "$work"
fail() { echo "$1" >&2; [ -n "${app:-}" ] && kill -KILL "$app" 2>/dev/null; exit 1; }

# typed name, the file the drawing must be in
for case in "drag.pen drag.pen" "a?b.pen RECOVER.PEN"; do
    set -- $case
    typed=$1 saved=$2
    start_xvfb
    start_maker
    make_as "$typed"
    sleep 7   # the countdown
    drag 20
    kill "$xvfb_pid"   # the display goes away with the button still held
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    waited=0
    while kill -0 "$app" 2>/dev/null; do
        [ "$waited" -lt 300 ] || fail "$typed: inkcraft still runs 30 s after its display went away"
        sleep 0.1
        waited=$((waited + 1))
    done
    status=0
    wait "$app" || status=$?
    app=""
    [ "$status" -eq 1 ] || fail "$typed: inkcraft ended with status $status: $(cat stderr.txt)"
    grep -q "inkcraft: the connection to the display is lost" stderr.txt ||
        fail "$typed: nothing said of the lost display: $(cat stderr.txt)"
    [ -f "$saved" ] || fail "$typed: the drawing is not in $saved: $(cat stderr.txt)"
    # The drag up to the loss was stored as pen-down samples.
    "$pendump" "$saved" > samples.txt
    grep -q "^105 103 1\$" samples.txt || fail "$typed: $saved misses the drag"
    rm -f "$saved" samples.txt
done
echo "display-lost test passed"
