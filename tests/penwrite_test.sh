#!/bin/sh
# penwrite: pendump's text of a recording written back gives the same file; lines that are not
# samples end it with status 1 and no file.
# Usage: penwrite_test.sh PENWRITE PENDUMP RECORDING.pen
set -u
penwrite=$1
pendump=$2
recording=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

# The header holds the file's name, so the copy takes the original's.
name=$(basename "$recording")
mkdir "$dir/copy"
"$pendump" "$recording" >"$dir/samples.txt"
if ! "$penwrite" "$dir/copy/$name" <"$dir/samples.txt" || ! cmp "$recording" "$dir/copy/$name"; then
    echo "FAIL round trip of $name"
    failures=$((failures + 1))
else
    echo "ok   round trip of $name"
fi

expect_refused() {
    what=$1
    text=$2
    rm -f "$dir/bad.pen"
    printf '%b' "$text" | "$penwrite" "$dir/bad.pen" 2>"$dir/err"
    status=$?
    if [ "$status" -ne 1 ] || [ -e "$dir/bad.pen" ]; then
        echo "FAIL $what: status $status, $(cat "$dir/err")"
        failures=$((failures + 1))
    else
        echo "ok   $what: $(cat "$dir/err")"
    fi
}

expect_refused "a word" "1 2 1\nhello\n"
expect_refused "two numbers" "1 2\n"
expect_refused "four numbers" "1 2 1 4\n"
expect_refused "a flag above a byte" "1 2 256\n"
expect_refused "x beyond 32 bits" "2147483648 0 1\n"
expect_refused "a zero byte" "1 2 1\0\n"
expect_refused "a line too long" "1 2 1$(printf '%300s' '')\n"


exit "$failures"
