# Shared by the real-window tests: start Xvfb on a free display, stop it on exit.
# Sets DISPLAY; `$work` is a scratch folder removed on exit.
work=$(mktemp -d /tmp/inkcraft-window-XXXXXX)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
start_xvfb() {
    for n in $(seq 90 130); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 50); do
            [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n"; return 0; }
            sleep 0.1
        done
        kill "$xvfb_pid" 2>/dev/null
    done
    echo "cannot start Xvfb" >&2
    return 1
}
# Starts the program "$@" on the window host at scale 1, its standard error in
# $work/stderr.txt; sets app (its process) and id (its window, named after the program) once
# the window shows.
start_in_window() {
    INK_HOST=window INK_SCALE=1 "$@" 2>"$work/stderr.txt" &
    app=$!
    id=$(xdotool search --sync --onlyvisible --name "$(basename "$1")" | head -1)
    sleep 1
}
# The colour of one screen pixel as rrggbb.
pixel() {
    convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6 | tr 'A-F' 'a-f'
}
