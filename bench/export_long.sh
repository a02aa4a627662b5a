#!/bin/bash
# Measured runs of inkexport on the longest recording the recorder makes: 800,000 samples
# (3.7 hours at 60 Hz), to GIF and, where the encoders are present, to MP4 and WebM. Prints the
# wall time, the resident memory high-water mark and the size of every output, then the time of
# the GIF export split by stage (replay, grab, encode, write) as the benchmark of the export
# measures it (bench/export_pipeline_bench.cpp).
#
# Two recordings: realistic strokes, and the worst case for the exporter, every sample on a new
# random spot with the pen down (bench/random_spots.pl), so that each frame changes a rectangle
# spanning two spots anywhere on the screen.
#
# usage: bench/export_long.sh [BUILD_DIR] [FORMATS]   (default: build, "gif mp4 webm")
#
# The recording is made here (never committed), its samples written out by tools/penwrite: 200
# spirals of 2 s each with pen-up travel between them, over and over on a 10 x 8 grid, so that
# strokes land on earlier strokes and the pen rests now and then, as a long drawing session does.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
formats=${2:-gif mp4 webm}
cmake --build "$build" --target inkexport penwrite ink_data benchmarks >/dev/null

work=$(mktemp -d "${BENCH_DIR:-/tmp}/inkexport-long-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

perl -e '
use strict; use POSIX;
my $n = 800000;
my $written = 0;
my ($x, $y) = (320, 240);
for (my $k = 0; $written < $n; ++$k) {
    my ($cx, $cy) = (40 + ($k % 10) * 62, 40 + int($k / 10) % 8 * 52);
    for my $i (1 .. 30) {  # pen up to the next spiral
        last if $written >= $n;
        print join(" ", floor($x + ($cx - $x) * $i / 30 + 0.5),
                      floor($y + ($cy - $y) * $i / 30 + 0.5), 0), "\n";
        ++$written;
    }
    for my $i (0 .. 119) {
        last if $written >= $n;
        my $t = $i / 120;
        my $a = $t * 2 * 3.14159265 * 2.5 + $k;
        my $r = 4 + 22 * $t;
        ($x, $y) = (floor($cx + $r * cos($a) + 0.5), floor($cy + $r * sin($a) + 0.5));
        print join(" ", $x, $y, 1), "\n";
        ++$written;
    }
    for my $i (1 .. ($k % 7 == 0 ? 90 : 0)) {  # now and then the pen rests
        last if $written >= $n;
        print join(" ", $x, $y, 0), "\n";
        ++$written;
    }
}' | "$build/bin/penwrite" long.pen

perl "$root/bench/random_spots.pl" 800000 | "$build/bin/penwrite" spots.pen

for recording in long spots; do
    printf '\nExport of an 800,000-sample recording, %s (%s bytes)\n\n' \
        "$([ $recording = long ] && echo "realistic strokes" || echo "random spots")" \
        "$(stat -c %s $recording.pen)"
    printf '| %-6s | %9s | %12s | %12s |\n' "format" "wall (s)" "resident (MB)" "output (bytes)"
    printf '|%s|%s|%s|%s|\n' "--------" "----------:" "--------------:" "---------------:"
    for format in $formats; do
        /usr/bin/time -f '%e %M' -o time.txt "$build/bin/inkexport" $recording.pen "$recording.$format"
        read -r wall kb <time.txt
        printf '| %-6s | %9s | %12.1f | %12s |\n' "$format" "$wall" \
            "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$(stat -c %s "$recording.$format")"
        rm -f "$recording.$format"
    done
    printf '\nThe GIF export by stage (ms):\n'
    INK_BENCH_RECORDING=$PWD/$recording.pen "$build/bench/benchmarks" \
        --benchmark_filter=BM_export_gif_by_stage --benchmark_min_time=0 2>/dev/null |
        grep -o '[a-z]*_ms=[0-9.]*[a-z]*' | tr '\n' ' '
    echo
done
