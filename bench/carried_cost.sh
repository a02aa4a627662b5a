#!/bin/bash
# The bytes the recording adds to each export (docs/embedded-recording.md): inkexport's GIF, MP4,
# WebM and --png of examples/hello.pen and of a two-minute drawing (bench/spirals.pl twice:
# 7,200 samples, one a frame at 60 Hz), written with and without --no-recording.
#
# usage: bench/carried_cost.sh [BUILD_DIR] [FORMATS]   (default: build, "gif mp4 webm")
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
formats=${2:-gif mp4 webm}
cmake --build "$build" --target inkexport penwrite ink_data >/dev/null

work=$(mktemp -d "${BENCH_DIR:-/tmp}/carried-cost-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$root/examples/hello.pen" hello.pen
{ perl "$root/bench/spirals.pl"; perl "$root/bench/spirals.pl"; } | "$build/bin/penwrite" drawing.pen

size() { stat -c %s "$1"; }
printf "%-12s %-6s %10s %12s %12s %8s\n" recording format "its bytes" "without it" "with it" added
for pen in hello.pen drawing.pen; do
    for f in $formats; do
        "$build/bin/inkexport" --no-recording --png without.png "$pen" "without.$f"
        "$build/bin/inkexport" --png with.png "$pen" "with.$f"
        for kind in "$f" png; do
            [ "$kind" = png ] && [ "$f" != gif ] && continue
            a=$(size "without.$kind") b=$(size "with.$kind")
            printf "%-12s %-6s %10d %12d %12d %+8d\n" "$pen" "$kind" "$(size "$pen")" "$a" "$b" $((b - a))
        done
    done
done
