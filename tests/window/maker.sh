# Shared by the real-window tests of inkcraft, after xvfb.sh and start_xvfb; `$inkcraft` is the
# program.
# Starts inkcraft in a window, its standard error in $work/stderr.txt: `$app` is its process,
# `$id` its window.
start_maker() {
    INK_HOST=window INK_SCALE=1 "$inkcraft" 2>"$work/stderr.txt" &
    app=$!
    id=$(xdotool search --sync --onlyvisible --name inkcraft | head -1)
    sleep 1
}
# Chooses "make" and types the name $1 and Enter: the countdown begins.
make_as() {
    xdotool mousemove --window "$id" 300 165 click 1
    sleep 0.5
    xdotool type --delay 80 "$1"
    xdotool key Return
}
# Presses the left button at (100, 100) of the window and drags in $1 steps of (5, 3): step i
# at (100 + 5i, 100 + 3i). The button stays down.
drag() {
    xdotool mousemove --window "$id" 100 100 mousedown 1
    for i in $(seq 1 "$1"); do
        xdotool mousemove --window "$id" $((100 + i * 5)) $((100 + i * 3))
        sleep 0.03
    done
}
