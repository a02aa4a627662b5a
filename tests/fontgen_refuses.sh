#!/bin/sh
# fontgen on broken or foreign Unifont files: it must end with status 1 and write no font.
# Usage: fontgen_refuses.sh FONTGEN UNIFONT.hex DATA_DIR (the build's fonts, made from UNIFONT.hex)
set -u
fontgen=$1
unifont=$2
data=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

expect_refused() {
    name=$1
    input=$2
    rm -f "$dir/hangul.fnt" "$dir/english.fnt"
    "$fontgen" "$input" "$dir/hangul.fnt" "$dir/english.fnt" >/dev/null 2>"$dir/err"
    status=$?
    if [ "$status" -ne 1 ] || [ -e "$dir/hangul.fnt" ] || [ -e "$dir/english.fnt" ]; then
        echo "FAIL $name: status $status, $(cat "$dir/err")"
        failures=$((failures + 1))
    else
        echo "ok   $name: $(cat "$dir/err")"
    fi
}

expect_refused "missing file" "$dir/none.hex"
: >"$dir/empty.hex"
expect_refused "empty file" "$dir/empty.hex"
head -c 2500000 "$unifont" >"$dir/cut.hex"
expect_refused "file cut in a line" "$dir/cut.hex"
head -n 50000 "$unifont" >"$dir/lines.hex"
expect_refused "file cut between lines" "$dir/lines.hex"
head -c 100000 /dev/urandom >"$dir/noise.hex"
expect_refused "random bytes" "$dir/noise.hex"
sed 's/^AC01:0/AC01:x/' "$unifont" >"$dir/bad_digit.hex"
expect_refused "a digit that is not hexadecimal" "$dir/bad_digit.hex"
sed 's/^\(AC02:\).*/\100000000000000000000000000000000/' "$unifont" >"$dir/narrow.hex"
expect_refused "a syllable 8 pixels wide" "$dir/narrow.hex"
awk '/^AC03:/ { printf "AC03:"; for (i = 0; i < 5000; ++i) printf "00"; print ""; next } { print }' \
    "$unifont" >"$dir/long.hex"
expect_refused "an oversized line" "$dir/long.hex"
grep '^AC00:' "$unifont" >"$dir/twice.hex"
cat "$unifont" >>"$dir/twice.hex"
expect_refused "a code point given twice" "$dir/twice.hex"
# A Unifont that draws one syllable differently: the sets no longer give it back exactly.
ink=$(printf 'F%.0s' $(seq 64))
sed "s/^\(AC00:\).*/\1$ink/" "$unifont" >"$dir/foreign.hex"
expect_refused "a differently drawn syllable" "$dir/foreign.hex"

rm -f "$dir/hangul.fnt" "$dir/english.fnt"
if "$fontgen" "$unifont" "$dir/hangul.fnt" "$dir/english.fnt" >/dev/null &&
    cmp -s "$dir/hangul.fnt" "$data/hangul.fnt" && cmp -s "$dir/english.fnt" "$data/english.fnt"; then
    echo "ok   the real font"
else
    echo "FAIL the real font"
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
