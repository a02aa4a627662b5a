#!/bin/bash
# inkexport beside ImageMagick and gifsicle, in one run.
#
# A 60-second recording (3,600 samples, one per frame at 60 Hz) is exported by inkexport. The
# same frames, captured as PNG files from the headless host while inkshow replays the recording,
# are turned into a GIF by ImageMagick (`convert -layers Optimize`) and by gifsicle (`-O3`; it
# reads only GIF, so the PNGs are converted one by one with `mogrify` first, timed apart).
# Prints the times, the sizes and whether inkexport is at least 10 times faster than
# ImageMagick and its GIF no larger than gifsicle's.
#
# usage: bench/export_compare.sh [BUILD_DIR]    (default: build)
#
# ImageMagick holds every frame in its pixel cache, about 9 GB for 3,600 frames of 640 x 480;
# Debian's stock policy allows it 1 GiB of disk, so it runs here with a policy of its own that
# lets the cache use IM_MEMORY of memory (default 8GiB), then memory-mapped and plain files in
# the work directory (BENCH_DIR, default a new folder in /tmp; it needs about 10 GB free).
# The ImageMagick step takes many minutes.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
for tool in convert mogrify compare gifsicle perl; do
    command -v "$tool" >/dev/null || { echo "export_compare: $tool is missing" >&2; exit 1; }
done
cmake --build "$build" --target inkexport inkshow penwrite ink_data >/dev/null

work=$(mktemp -d "${BENCH_DIR:-/tmp}/inkexport-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# --- The recording: 24 spirals of 2 s each with pen-up travel between them (bench/spirals.pl).
perl "$root/bench/spirals.pl" | "$build/bin/penwrite" spirals.pen
samples=3600

now() { echo "$EPOCHREALTIME"; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
size() { stat -c %s "$1"; }
frames_in() { gifsicle --info "$1" | awk 'NR == 1 { print $3 }'; }

# --- inkexport: the best of three runs.
best=""
for run in 1 2 3; do
    t0=$(now)
    "$build/bin/inkexport" --png ink_last.png spirals.pen inkexport.gif
    t1=$(now)
    t=$(seconds "$t0" "$t1")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
done
ink_time=$best

# --- The frames as PNGs from the headless host: inkshow replays the recording and the script
# captures video memory half a frame after every retrace. The replay copies each frame there
# right after the retrace that shows the one before, so these are frames 1 to 3,600.
mkdir frames
awk -v n="$samples" 'BEGIN {
    for (k = 0; k < n; ++k) printf "%d capture f%05d.png\n", int(k * 1000 / 60 + 0.5) + 8, k
}' >capture.script
env -u INK_SCALE -u INK_LAST_FRAME -u INK_VBE -u INK_MOUSE INK_HOST=headless INK_RETRACE_HZ=60 \
    INK_IDLE_TIMEOUT_MS=0 INK_SCRIPT=capture.script INK_CAPTURE_DIR=frames \
    "$build/bin/inkshow" spirals.pen
count=$(find frames -name 'f*.png' | wc -l)
distinct=$(md5sum frames/f*.png | awk '$1 != last { n++ } { last = $1 } END { print n }')
if [ "$count" -ne "$samples" ] || [ "$distinct" -ne "$(frames_in inkexport.gif)" ]; then
    echo "export_compare: captured $count frames ($distinct distinct), expected $samples" \
         "($(frames_in inkexport.gif) distinct, as inkexport found)" >&2
    exit 1
fi
if [ "$(compare -metric AE "frames/f$(printf %05d $((samples - 1))).png" ink_last.png null: 2>&1)" != 0 ]; then
    echo "export_compare: inkexport's last picture differs from the captured last frame" >&2
    exit 1
fi

# --- ImageMagick, with a policy that lets its pixel cache hold all frames.
mkdir policy
cat >policy/policy.xml <<EOF
<policymap>
  <policy domain="resource" name="memory" value="${IM_MEMORY:-8GiB}"/>
  <policy domain="resource" name="map" value="16GiB"/>
  <policy domain="resource" name="disk" value="64GiB"/>
  <policy domain="resource" name="area" value="1GP"/>
</policymap>
EOF
t0=$(now)
MAGICK_CONFIGURE_PATH="$work/policy" MAGICK_TMPDIR="$work" \
    convert -delay 1x60 frames/f*.png -layers Optimize -loop 0 imagemagick.gif
t1=$(now)
im_time=$(seconds "$t0" "$t1")

# --- gifsicle: the PNGs become GIFs one by one, then -O3 makes the animation.
mkdir gifs
t0=$(now)
mogrify -path gifs -format gif frames/f*.png
t1=$(now)
gifsicle -O3 --delay 2 --loopcount=forever gifs/f*.gif -o gifsicle.gif 2>/dev/null
t2=$(now)
mogrify_time=$(seconds "$t0" "$t1")
gs_time=$(seconds "$t1" "$t2")

# --- The table.
printf '\nExport of a 60-second recording: %d samples, %d frames at 60 Hz, %d distinct\n\n' \
    "$samples" "$samples" "$distinct"
printf '| %-50s | %9s | %11s | %6s |\n' "tool" "time (s)" "GIF (bytes)" "frames"
printf '|%s|%s|%s|%s|\n' "----------------------------------------------------" "----------:" \
    "------------:" "-------:"
row() { printf '| %-50s | %9s | %11s | %6s |\n' "$1" "$2" "$3" "$4"; }
row "inkexport (replay and GIF, best of 3)" "$ink_time" "$(size inkexport.gif)" \
    "$(frames_in inkexport.gif)"
row "ImageMagick convert -layers Optimize" "$im_time" "$(size imagemagick.gif)" \
    "$(frames_in imagemagick.gif)"
row "gifsicle -O3 (after mogrify, PNG to GIF: $mogrify_time s)" "$gs_time" "$(size gifsicle.gif)" \
    "$(frames_in gifsicle.gif)"
echo
awk -v ink="$ink_time" -v im="$im_time" -v a="$(size inkexport.gif)" -v b="$(size gifsicle.gif)" \
    'BEGIN {
        ratio = im / ink
        fast = (ratio >= 10) ? "met" : "NOT MET"
        small = (a <= b) ? "met" : "NOT MET"
        printf "inkexport is %.0f times as fast as ImageMagick (goal: at least 10): %s\n", ratio, fast
        printf "the GIF of inkexport is %.2f%% of the size of gifsicle'"'"'s (goal: no larger): %s\n",
               100 * a / b, small
    }'
