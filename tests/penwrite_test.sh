#!/bin/sh
# penwrite: pendump's text of a recording written back gives the same file; lines that are not
# samples end it with status 1 and no file; the header's name is cut at a character; options are
# options. pendump: a full standard output is an error.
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

# The header's name field holds 12 bytes: a name is cut before a UTF-8 character that would not
# fit whole (here the three bytes of U+D55C after 11 letters), never inside it.
for case in "abcdefghijk$(printf '\355\225\234').pen abcdefghijk" \
    "abcdefghij$(printf '\303\251').pen abcdefghij\\xC3\\xA9" "ab.pen ab.pen"; do
    file=${case% *}
    want=${case#* }
    printf '1 2 1\n' | "$penwrite" "$dir/$file" && "$pendump" "$dir/$file" >"$dir/dump.txt"
    if [ "$(head -n 1 "$dir/dump.txt")" != "# name $want, 1 samples" ]; then
        echo "FAIL the name of $file: $(head -n 1 "$dir/dump.txt"), not $want"
        failures=$((failures + 1))
    else
        echo "ok   the name of $file: $want"
    fi
done

# pendump's text lost to a full disk: status 1 and one line that says so.
"$pendump" "$recording" >/dev/full 2>"$dir/err"
status=$?
if [ "$status" -ne 1 ] || [ "$(wc -l <"$dir/err")" -ne 1 ] ||
    ! grep -q "^pendump: cannot write standard output: No space left on device" "$dir/err"; then
    echo "FAIL pendump >/dev/full: status $status, $(cat "$dir/err")"
    failures=$((failures + 1))
else
    echo "ok   pendump >/dev/full: $(cat "$dir/err")"
fi

# A file name with a newline in a message: one line, the name quoted.
"$penwrite" "$dir/$(printf 'no\nsuch')/x.pen" </dev/null 2>"$dir/err"
"$pendump" "$dir/$(printf 'a\nb').pen" 2>>"$dir/err"
if [ "$(wc -l <"$dir/err")" -ne 2 ] ||
    ! grep -q "^penwrite: cannot write '.*no\\\\nsuch/x.pen'" "$dir/err" ||
    ! grep -q "^pendump: cannot read '.*a\\\\nb.pen'" "$dir/err"; then
    echo "FAIL names with a newline: $(cat "$dir/err")"
    failures=$((failures + 1))
else
    printf 'ok   names with a newline: %s\n' "$(tr '\n' ' ' <"$dir/err")"
fi

# Options and --: penwrite writes no file named --help, --version or -x; after -- a name that
# starts with - is a name.
(
    cd "$dir" || exit 1
    for option in --help --version -x; do
        "$penwrite" "$option" </dev/null >/dev/null 2>&1
        [ ! -e "./$option" ] || echo "FAIL penwrite $option wrote a file"
    done
    printf '1 2 1\n' | "$penwrite" -- -dash.pen || echo "FAIL penwrite -- -dash.pen: status $?"
    [ -s ./-dash.pen ] || echo "FAIL penwrite -- -dash.pen wrote no file"
) >"$dir/options.txt"
if [ -s "$dir/options.txt" ]; then
    cat "$dir/options.txt"
    failures=$((failures + 1))
else
    echo "ok   penwrite takes --help, --version and -x as options, and -- ends them"
fi

exit "$failures"
