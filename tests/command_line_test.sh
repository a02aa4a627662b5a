#!/bin/sh
# Every program on --help, --version and a wrong call, each under the headless host so that a
# program that opens its display instead ends by itself.
# Usage: command_line_test.sh VERSION PROGRAM...
set -u
version=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
failures=0

fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

# run PROGRAM ARGS...: status in $status, standard output in out, standard error in err.
run() {
    env INK_HOST=headless INK_IDLE_TIMEOUT_MS=1000 "$@" >out 2>err </dev/null
    status=$?
}

for program in "$@"; do
    name=$(basename "$program")
    run "$program" --help
    if [ "$status" -ne 0 ] || [ -s err ] || ! head -n 1 out | grep -q "^usage: $name"; then
        fail "$name --help: status $status, out '$(head -n 1 out)', err '$(cat err)'"
    elif ! grep -q -- "--version" out; then
        fail "$name --help does not tell of --version"
    else
        echo "ok   $name --help"
    fi
    run "$program" --version
    if [ "$status" -ne 0 ] || [ -s err ] || [ "$(cat out)" != "$name $version" ]; then
        fail "$name --version: status $status, out '$(cat out)', err '$(cat err)'"
    else
        echo "ok   $name --version"
    fi
    # Wrong calls: an unknown option, and for each its own wrong count of arguments.
    case $name in
        inkcraft | inkdemo | keydemo) wrong="one.pen" ;;
        inkshow | pendump | pengen) wrong="" ;;
        penframe) wrong="one.pen 5" ;;
        inkexport) wrong="one.pen" ;;
        fontgen) wrong="unifont.hex hangul.fnt" ;;
        *) wrong="" ;;
    esac
    for args in "--bogus" "$wrong"; do
        # shellcheck disable=SC2086 # the words of a wrong call
        run "$program" $args
        # One line: the cause, where there is one, and the usage.
        if [ "$status" -ne 2 ] || [ -s out ] || [ "$(wc -l <err)" -ne 1 ] ||
            ! grep -q "usage: $name" err; then
            fail "$name $args: status $status, out '$(cat out)', err '$(cat err)'"
        else
            echo "ok   $name $args: $(tr '\n' ' ' <err)"
        fi
    done
done
[ "$failures" -eq 0 ]
