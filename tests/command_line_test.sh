#!/bin/sh
# Every program on --help, --version, wrong calls, "--" and a full standard output, each under
# the headless host so that a program that opens its display instead ends by itself. None of
# these runs leaves a file behind.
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

# run_full PROGRAM ARGS...: the same with standard output on a full disk.
run_full() {
    env INK_HOST=headless INK_IDLE_TIMEOUT_MS=1000 "$@" >/dev/full 2>err </dev/null
    status=$?
}

# What a run left in the folder besides out and err: nothing, for an answer or a wrong call.
left() {
    ls -A | grep -v -x -e out -e err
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
        inkshow | pendump | pengen | penwrite) wrong="" ;;
        penframe) wrong="one.pen 5" ;;
        inkexport) wrong="one.pen" ;;
        fontgen) wrong="unifont.hex hangul.fnt" ;;
        *) wrong="" ;;
    esac
    # Wrong calls, each one line: the cause and the usage. The words are shell words, so that
    # an empty argument ('') is one of them, wherever it stands.
    # Eight names are too many for every program.
    for args in "--bogus" "-x" "--help=yes" "$wrong" "a b c d e f g h" "''" "'' x" "x ''"; do
        case $args in
            *"''"*) cause="an argument is empty" ;;
            *) cause=".*" ;;
        esac
        eval "run \"\$program\" $args"
        if [ "$status" -ne 2 ] || [ -s out ] || [ "$(wc -l <err)" -ne 1 ] ||
            ! grep -q "^$name: $cause; usage: $name" err; then
            fail "$name $args: status $status, out '$(cat out)', err '$(cat err)'"
        else
            echo "ok   $name $args: $(tr '\n' ' ' <err)"
        fi
    done
    # After --, --help is a name: no answer on standard output.
    run "$program" -- --help
    if [ "$status" -eq 0 ] && grep -q "^usage:" out; then
        fail "$name -- --help answered --help"
    else
        echo "ok   $name -- --help is a name"
    fi
    rm -f ./--help
    # The answers written to a full disk: status 1 and one line that says so.
    for args in --help --version; do
        run_full "$program" $args
        if [ "$status" -ne 1 ] || [ "$(wc -l <err)" -ne 1 ] ||
            ! grep -q "^$name: cannot write standard output: No space left on device" err; then
            fail "$name $args >/dev/full: status $status, err '$(cat err)'"
        else
            echo "ok   $name $args >/dev/full: $(cat err)"
        fi
    done
    # Where the display cannot be opened (no window, no VESA BIOS), a program that opens one
    # ends with status 1 (a wrong call's is 2).
    case $name in
        inkcraft | inkdemo | keydemo)
            for setting in "INK_HOST= DISPLAY= WAYLAND_DISPLAY=" "INK_HOST=headless INK_VBE=off"; do
                # shellcheck disable=SC2086 # the settings' words
                env $setting "$program" >out 2>err </dev/null
                status=$?
                if [ "$status" -ne 1 ]; then
                    fail "$name with $setting: status $status, err '$(cat err)'"
                else
                    echo "ok   $name with $setting: status 1"
                fi
            done
            ;;
    esac
    if [ -n "$(left)" ]; then
        fail "$name left $(left)"
        rm -rf -- $(left)
    fi
done
[ "$failures" -eq 0 ]
