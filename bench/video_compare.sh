#!/bin/bash
# inkexport's MP4 beside the ffmpeg program encoding the same frames, in one run.
#
# The 60-second recording of bench/spirals.pl (3,600 samples, one per frame at 60 Hz) is
# exported by inkexport to MP4, WebM and GIF. The same frames, captured as PNG files from the
# headless host while inkshow replays the recording (not timed), are encoded by the ffmpeg
# program at 60 frames a second with the same encoder and CRF (its own default preset). Prints
# the times (best of three), the sizes and the PSNR of each MP4 against the exact frames, and
# whether inkexport is at least 5 times faster with a file no larger and a PSNR no lower.
#
# usage: bench/video_compare.sh [BUILD_DIR]    (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
for tool in ffmpeg perl; do
    command -v "$tool" >/dev/null || { echo "video_compare: $tool is missing" >&2; exit 1; }
done
cmake --build "$build" --target inkexport inkshow penwrite ink_data >/dev/null

work=$(mktemp -d "${BENCH_DIR:-/tmp}/inkexport-video-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# The recording of bench/export_compare.sh.
perl "$root/bench/spirals.pl" | "$build/bin/penwrite" spirals.pen
samples=3600
crf=20

now() { echo "$EPOCHREALTIME"; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
size() { stat -c %s "$1"; }
# The best of three runs of a command, in seconds.
best_of_3() {
    local best="" t0 t1 t
    for _ in 1 2 3; do
        t0=$(now)
        "$@"
        t1=$(now)
        t=$(seconds "$t0" "$t1")
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    done
    echo "$best"
}
# The mean PSNR over all channels of a video against the PNG frames, the video read at 60
# frames a second (so that a frame that lasts repeats) and decoded to RGB as it is tagged.
psnr() {
    ffmpeg -nostats -i "$1" -framerate 60 -i frames/f%05d.png -lavfi \
        "[0:v]fps=60,trim=end_frame=$samples,setpts=PTS-STARTPTS,scale=flags=bicubic+accurate_rnd+full_chroma_int,format=gbrp[a];[1:v]format=gbrp[b];[a][b]psnr" \
        -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p'
}

ink_mp4=$(best_of_3 "$build/bin/inkexport" spirals.pen inkexport.mp4)
ink_webm=$(best_of_3 "$build/bin/inkexport" spirals.pen inkexport.webm)
ink_gif=$(best_of_3 "$build/bin/inkexport" spirals.pen inkexport.gif)

mkdir frames
awk -v n="$samples" 'BEGIN {
    for (k = 0; k < n; ++k) printf "%d capture f%05d.png\n", int(k * 1000 / 60 + 0.5) + 8, k
}' >capture.script
env -u INK_SCALE -u INK_LAST_FRAME -u INK_VBE -u INK_MOUSE INK_HOST=headless INK_RETRACE_HZ=60 \
    INK_IDLE_TIMEOUT_MS=0 INK_SCRIPT=capture.script INK_CAPTURE_DIR=frames \
    "$build/bin/inkshow" spirals.pen
count=$(find frames -name 'f*.png' | wc -l)
[ "$count" -eq "$samples" ] || { echo "video_compare: captured $count frames" >&2; exit 1; }

ff_mp4=$(best_of_3 ffmpeg -v error -y -framerate 60 -i frames/f%05d.png -c:v libx264 -crf "$crf" \
    -pix_fmt yuv420p ffmpeg.mp4)

ink_psnr=$(psnr inkexport.mp4)
ff_psnr=$(psnr ffmpeg.mp4)

printf '\nA 60-second recording: %d samples, %d frames at 60 Hz, CRF %d\n\n' "$samples" "$samples" "$crf"
printf '| %-52s | %8s | %10s | %9s |\n' "what" "time (s)" "bytes" "PSNR (dB)"
printf '|%s|%s|%s|%s|\n' "------------------------------------------------------" "---------:" \
    "-----------:" "----------:"
row() { printf '| %-52s | %8s | %10s | %9s |\n' "$1" "$2" "$3" "$4"; }
row "inkexport to MP4 (replay and encoding)" "$ink_mp4" "$(size inkexport.mp4)" "$ink_psnr"
row "ffmpeg -framerate 60 -i f%05d.png -c:v libx264" "$ff_mp4" "$(size ffmpeg.mp4)" "$ff_psnr"
row "inkexport to WebM" "$ink_webm" "$(size inkexport.webm)" ""
row "inkexport to GIF (exact)" "$ink_gif" "$(size inkexport.gif)" ""
echo
awk -v ink="$ink_mp4" -v ff="$ff_mp4" -v a="$(size inkexport.mp4)" -v b="$(size ffmpeg.mp4)" \
    -v pa="$ink_psnr" -v pb="$ff_psnr" -v g="$(size inkexport.gif)" 'BEGIN {
        ratio = ff / ink
        printf "inkexport is %.1f times as fast as ffmpeg (goal: at least 5): %s\n", ratio,
               (ratio >= 5) ? "met" : "NOT MET"
        printf "its MP4 is %.0f%% of the size of ffmpeg'"'"'s (goal: no larger): %s\n", 100 * a / b,
               (a <= b) ? "met" : "NOT MET"
        printf "its PSNR is %.2f dB against %.2f dB (goal: no lower): %s\n", pa, pb,
               (pa >= pb) ? "met" : "NOT MET"
        printf "its MP4 is %.0f%% of the size of its GIF (aim: no larger): %s\n", 100 * a / g,
               (a <= g) ? "met" : "NOT MET"
    }'
