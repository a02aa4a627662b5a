#!/bin/sh
# Every program that writes a file, against every hostile target of that file: whatever the
# target is and whatever happens while it is written, nothing is lost (the earlier file byte for
# byte as it was, or the whole new one) and nothing is left over (no temporary file). The table
# below is keyed by program name; a program of the list given that has no row fails the test.
# Usage: output_targets_test.sh SOURCE_DIR PROGRAM...
#   PROGRAM: the path of every installed program (its name is the file's).
set -u
source_dir=$1
shift
work=$(mktemp -d)
cleanup() {
    grep -o " $work/[^ ]*" /proc/mounts 2>/dev/null | while read -r m; do umount "$m"; done
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
# shellcheck disable=SC3045 # dash and bash have it: the crashes below dump no core
ulimit -c 0
# The writers run side by side, each in a shell of its own: they count here.
: >"$work/failures"
: >"$work/checked"

fail() {
    echo "FAIL $1"
    echo x >>"$work/failures"
}

# The files each program writes: a writer's name for each (the functions below), or "none".
writers_of() {
    case $1 in
        inkcraft) echo maker maker_frame ;;
        inkshow) echo last_frame capture ;;
        inkexport) echo gif video png ;;
        penframe) echo penframe ;;
        penwrite) echo penwrite ;;
        pendump) echo none ;; # standard output only
        *) echo "" ;;
    esac
}

path_inkcraft="" path_inkshow="" path_inkexport="" path_penframe="" path_penwrite=""
path_pendump=""
sanitized=""
for program in "$@"; do
    name=$(basename "$program")
    ldd "$program" 2>/dev/null | grep -q libasan && sanitized=yes
    eval "path_$name=\$program"
    [ -n "$(writers_of "$name")" ] || fail "$name has no row in the table of writers"
done

# --- What each writer is: its target's usual name, its input script (if it takes one), how it
# runs (in the case's folder, with variant 1 or 2 writing different bytes where it can), and
# which of the program's inputs it has.

# The recordings and texts the writers read, copied into every case's folder.
fixtures=$work/fixtures
mkdir "$fixtures"
cp "$source_dir/examples/hello.pen" "$fixtures/in.pen"
"$path_pendump" "$fixtures/in.pen" >"$fixtures/in.txt" || fail "pendump cannot make a fixture"
awk 'NR > 1 && NR < 400' "$fixtures/in.txt" >"$fixtures/in2.txt"
"$path_penwrite" "$fixtures/in2.pen" <"$fixtures/in2.txt" || fail "penwrite cannot make a fixture"
chmod -R a+rX "$fixtures"

# name_of WRITER: the target's name in the usual case (a plain name the maker takes).
name_of() {
    case $1 in
        maker | penwrite) echo OUT.PEN ;;
        gif) echo OUT.GIF ;;
        video) echo OUT.MP4 ;;
        *) echo OUT.PNG ;;
    esac
}

# script_of WRITER VARIANT TARGET: the input script, on standard output; nothing for a writer
# that reads none.
script_of() {
    case $1 in
        maker)
            # The menu's first button, the name, the countdown, a stroke, q, the third button.
            printf '300 move 300 165\n+100 press left\n+50 release left\n+300 type %s\n' "$3"
            printf '+50 key Enter\n+6500 move 100 100\n+100 press left\n'
            [ "$2" = 2 ] && printf '+17 move 200 100\n+17 move 300 150\n'
            printf '+17 move 120 130\n+60 release left\n+300 key q\n'
            # Where the name is refused, an empty name discards the recording.
            printf '+1500 key Enter\n+1500 move 300 245\n+100 press left\n+50 release left\n'
            ;;
        last_frame) printf '100 move 10 10\n' ;;
        maker_frame) printf '300 move 300 245\n+100 press left\n+50 release left\n' ;; # quit
        capture) printf '%s capture %s\n' "$((500 + $2 * 500))" "$3" ;;
    esac
}

# input_of WRITER: the name of the input a writer reads, which it must not write.
input_of() {
    case $1 in
        maker | maker_frame) echo "" ;; # its input script: the "script" case
        penwrite) echo in.txt ;;
        gif | video | png) echo in2.pen ;;
        *) echo in.pen ;;
    esac
}

# run_writer WRITER VARIANT TARGET SCRIPT, in the case's folder: the program's status. $runner
# may name a command that runs it (as another user).
runner=""
run_writer() {
    export INK_HOST=headless INK_IDLE_TIMEOUT_MS=3000
    case $1 in
        maker) INK_SCRIPT=$4 exec $runner "$path_inkcraft" ;;
        last_frame)
            if [ "$2" = 1 ]; then set -- "$@" in.pen; else set -- "$@" in2.pen; fi
            INK_SCRIPT=$4 INK_RETRACE_HZ=0 INK_LAST_FRAME=$3 exec $runner "$path_inkshow" "$5"
            ;;
        capture) INK_SCRIPT=$4 INK_CAPTURE_DIR=. exec $runner "$path_inkshow" in.pen ;;
        maker_frame) INK_SCRIPT=$4 INK_LAST_FRAME=$3 exec $runner "$path_inkcraft" ;;
        # The shorter recording, without the finished picture's hold: an export takes a while.
        gif) exec $runner "$path_inkexport" --format gif --hold 0 --speed "$2" in2.pen "$3" ;;
        video) exec $runner "$path_inkexport" --format mp4 --hold 0 --speed "$2" in2.pen "$3" ;;
        png) exec $runner "$path_inkexport" --hold 0 --speed "$2" --png "$3" in2.pen side.gif ;;
        penframe) exec $runner "$path_penframe" in.pen "$((5 + ($2 - 1) * 500))" "$3" ;;
        penwrite)
            if [ "$2" = 1 ]; then exec $runner "$path_penwrite" "$3" <in.txt; fi
            exec $runner "$path_penwrite" "$3" <in2.txt
            ;;
    esac
}

# Files a writer may make besides its target: the GIF beside --png, the maker's recovery file.
may_make() {
    case $1 in
        png) echo side.gif ;;
        maker) echo 'RECOVER*.PEN' ;;
    esac
}

# --- One case.

# prepare FOLDER WRITER VARIANT TARGET: a fresh folder with the fixtures and the script.
prepare() {
    mkdir -p "$1"
    cp "$fixtures/in.pen" "$fixtures/in2.pen" "$fixtures/in.txt" "$fixtures/in2.txt" "$1/"
    script_of "$2" "$3" "$4" >"$1/run.script"
}

# start FOLDER WRITER VARIANT TARGET [SCRIPT]: runs the writer in the background ($! its id),
# its standard error in FOLDER.err (outside the folder).
start() {
    (cd "$1" && run_writer "$2" "$3" "$4" "${5:-run.script}") 2>"$1.err" &
}

# run FOLDER WRITER VARIANT TARGET [SCRIPT]: the writer's status in $status.
run() {
    start "$@"
    wait $!
    status=$?
}

# listing FOLDER: its entries, one a line, with type and size, for comparing.
listing() {
    (cd "$1" && find . -mindepth 1 -printf '%p %y %s\n' | LC_ALL=C sort)
}

# leftovers FOLDER WRITER BEFORE: the entries that are new since BEFORE and neither the target
# nor a file the writer may make; nothing when none.
leftovers() {
    allowed=$(may_make "$2")
    (cd "$1" && find . -mindepth 1 -maxdepth 1 -printf '%f\n') | while read -r entry; do
        grep -qxF "$entry" "$3" && continue
        [ "$entry" = "$target" ] && continue
        # shellcheck disable=SC2254
        case $entry in $allowed) [ -n "$allowed" ] && continue ;; esac
        echo "$entry"
    done
}

# reference WRITER VARIANT TARGET: the path of what the writer writes to a plain new TARGET.
reference() {
    ref=$work/refs/$1-$2-$(printf %s "$3" | cksum | cut -d' ' -f1)
    if [ ! -e "$ref" ]; then
        prepare "$ref.d" "$1" "$2" "$3"
        run "$ref.d" "$1" "$2" "$3"
        if [ "$status" -ne 0 ] || [ ! -f "$ref.d/$3" ]; then
            fail "$1 cannot write a plain $3 ($status)"
        fi
        cp "$ref.d/$3" "$ref" 2>/dev/null || : >"$ref"
    fi
    echo "$ref"
}

# expect_kept CASE FOLDER: the target, as kept in FOLDER.kept before the run, is as it was.
expect_kept() {
    if [ -d "$2.kept" ]; then
        [ -d "$2/$target" ] && [ -z "$(ls -A "$2/$target")" ] || fail "$1: the folder changed"
    elif ! cmp -s "$2.kept" "$2/$target"; then
        fail "$1: $target is not as it was"
    fi
}

# expect_refused CASE FOLDER WRITER: a refused write says so (the maker on its screen, the
# capture and go on) and ends with status 1 or 2.
expect_refused() {
    case $3 in maker | capture) return ;; esac
    [ "$status" -eq 1 ] || [ "$status" -eq 2 ] || fail "$1: status $status, not 1 or 2"
    [ "$(wc -l <"$2.err")" -ge 1 ] || fail "$1: nothing said"
    [ "$(grep -c . "$2.err")" -le 1 ] || fail "$1: more than one line per fault: $(cat "$2.err")"
}

# expect_clean CASE FOLDER WRITER BEFORE: nothing left over.
expect_clean() {
    left=$(leftovers "$2" "$3" "$4")
    [ -z "$left" ] || fail "$1: left behind: $left"
}

can_mknod=yes
mknod "$work/probe" c 1 3 2>/dev/null || can_mknod=""
rm -f "$work/probe"
as_other=""
if [ "$(id -u)" -eq 0 ] && setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    as_other="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
can_mount=""
mkdir "$work/probe"
if mount -t tmpfs -o size=64k tmpfs "$work/probe" 2>/dev/null; then
    umount "$work/probe" && can_mount=yes
fi
rmdir "$work/probe"
echo "devices: ${can_mknod:-no}; another user: ${as_other:+yes}; a small file system: ${can_mount:-no}"

# hostile CASE WRITER: puts the case's target in place in folder $dir (named $target), runs the
# writer and checks what it did.
hostile() {
    kind=$1
    writer=$2
    dir=$work/cases/$writer-$kind
    target=$(name_of "$writer")
    script=run.script
    case $kind in
        long_name)
            [ "$writer" = maker ] && return # the maker's names are at most 12 characters
            target=$(printf '%0246d' 0).png
            ;;
        input)
            target=$(input_of "$writer")
            [ -n "$target" ] || return
            ;;
        script)
            case $writer in maker | maker_frame | last_frame | capture) ;; *) return ;; esac
            target=RUN.SCRIPT
            script=$target
            ;;
        device) [ -n "$can_mknod" ] || return ;;
        protected) [ -n "$as_other" ] || [ "$(id -u)" -ne 0 ] || return ;;
        full_disk) [ -n "$can_mount" ] || return ;;
    esac
    echo x >>"$work/checked"
    mkdir -p "$dir"
    if [ "$kind" = full_disk ]; then
        mount -t tmpfs -o size=256k tmpfs "$dir" || return
    fi
    prepare "$dir" "$writer" 1 "$target"
    [ "$kind" = script ] && mv "$dir/run.script" "$dir/$target"
    case $kind in
        device) mknod "$dir/$target" c 1 3 ;;
        fifo) mkfifo "$dir/$target" ;;
        folder) mkdir "$dir/$target" ;;
        *) [ -e "$dir/$target" ] || echo "the earlier file" >"$dir/$target" ;;
    esac
    case $kind in
        folder) mkdir "$dir.kept" ;;
        device | fifo) : >"$dir.kept" ;;
        *) cp "$dir/$target" "$dir.kept" ;;
    esac
    if [ "$kind" = symlink ]; then
        mv "$dir/$target" "$dir/REAL"
        chmod 0640 "$dir/REAL"
        ln -s REAL "$dir/$target"
    fi
    listing "$dir" | sed 's/^\.\///; s/ .*//' >"$dir.before"
    case $kind in
        protected)
            chmod 0444 "$dir/$target"
            chmod 0777 "$dir"
            chmod -R a+rw "$dir"/in* "$dir/$script" 2>/dev/null
            chmod 0444 "$dir/$target"
            runner=$as_other
            run "$dir" "$writer" 1 "$target" "$script"
            runner=""
            ;;
        full_disk)
            dd if=/dev/zero of="$dir/FILLER" bs=1k count=1024 2>/dev/null
            echo FILLER >>"$dir.before"
            run "$dir" "$writer" 1 "$target" "$script"
            ;;
        file_limit)
            (ulimit -f 1 && cd "$dir" && run_writer "$writer" 1 "$target" "$script") 2>"$dir.err"
            status=$?
            ;;
        *)
            start "$dir" "$writer" 1 "$target" "$script"
            pid=$!
            # A FIFO must not hold the writer: it is stopped after a while and said to hang.
            (sleep 60 && kill -KILL $pid) >/dev/null 2>&1 &
            watchdog=$!
            wait $pid
            status=$?
            kill $watchdog 2>/dev/null
            [ "$status" -eq 137 ] && fail "$writer $kind: the writer hangs"
            ;;
    esac
    what="$writer $kind"
    case $kind in
        device)
            [ -c "$dir/$target" ] || fail "$what: the device is gone"
            expect_refused "$what" "$dir" "$writer"
            ;;
        fifo)
            [ -p "$dir/$target" ] || fail "$what: the FIFO is gone"
            expect_refused "$what" "$dir" "$writer"
            ;;
        folder | input | script | protected | full_disk)
            expect_kept "$what" "$dir"
            expect_refused "$what" "$dir" "$writer"
            ;;
        file_limit)
            expect_kept "$what" "$dir"
            [ "$status" -lt 128 ] || fail "$what: ended by a signal ($status)"
            expect_refused "$what" "$dir" "$writer"
            ;;
        symlink)
            [ "$status" -eq 0 ] || fail "$what: status $status: $(cat "$dir.err")"
            [ -L "$dir/$target" ] || fail "$what: the link is no longer a link"
            cmp -s "$dir/REAL" "$(reference "$writer" 1 "$target")" ||
                fail "$what: the file the link leads to is not the new one"
            [ "$(stat -c %a "$dir/REAL")" = 640 ] || fail "$what: the mode changed"
            ;;
        long_name)
            [ "$status" -eq 0 ] || fail "$what: status $status: $(cat "$dir.err")"
            cmp -s "$dir/$target" "$(reference "$writer" 1 "$target")" || fail "$what: not written"
            ;;
    esac
    expect_clean "$what" "$dir" "$writer" "$dir.before"
    [ "$kind" = full_disk ] && umount "$dir"
}

# at_once WRITER: two runs of the writer (different bytes where it can) to one new target
# leave one whole file, one of the two.
at_once() {
    writer=$1
    dir=$work/cases/$writer-at_once
    target=$(name_of "$writer")
    echo x >>"$work/checked"
    prepare "$dir" "$writer" 1 "$target"
    script_of "$writer" 2 "$target" >"$dir/run2.script"
    listing "$dir" | sed 's/^\.\///; s/ .*//' >"$dir.before"
    start "$dir" "$writer" 1 "$target"
    first=$!
    (cd "$dir" && run_writer "$writer" 2 "$target" run2.script) 2>"$dir.err2" &
    second=$!
    wait $first
    s1=$?
    wait $second
    s2=$?
    [ "$s1" -eq 0 ] && [ "$s2" -eq 0 ] || fail "$writer at once: statuses $s1 and $s2"
    cmp -s "$dir/$target" "$(reference "$writer" 1 "$target")" ||
        cmp -s "$dir/$target" "$(reference "$writer" 2 "$target")" ||
        fail "$writer at once: the file is neither run's whole output"
    echo run2.script >>"$dir.before"
    expect_clean "$writer at once" "$dir" "$writer" "$dir.before"
}

# whole WRITER FILE: whether FILE is a whole file of the writer's format (a PNG ends with its
# IEND chunk, a GIF with its trailer, a recording holds the samples its header counts).
whole() {
    case $1 in
        maker | penwrite)
            count=$(od -An -tu4 -j49 -N4 "$2" 2>/dev/null | tr -d ' ')
            [ -n "$count" ] && [ "$(stat -c %s "$2")" -eq $((53 + 9 * count)) ]
            ;;
        gif) [ "$(tail -c 1 "$2" | od -An -tx1 | tr -d ' ')" = 3b ] ;;
        video) false ;; # an interrupted export writes nothing
        *) [ "$(tail -c 8 "$2" | od -An -tx1 | tr -d ' ')" = 49454e44ae426082 ] ;;
    esac
}

# signalled WRITER SIGNAL: the writer ended by SIGNAL at some moment of its run leaves the
# earlier file or a whole new one (the picture of a replay cut short, say), and nothing else.
signalled() {
    writer=$1
    signal=$2
    dir=$work/cases/$writer-$signal
    target=$(name_of "$writer")
    echo x >>"$work/checked"
    prepare "$dir" "$writer" 1 "$target"
    echo "the earlier file" >"$dir/$target"
    cp "$dir/$target" "$dir.kept"
    listing "$dir" | sed 's/^\.\///; s/ .*//' >"$dir.before"
    start "$dir" "$writer" 1 "$target"
    pid=$!
    sleep 0.1
    kill -s "$signal" $pid 2>/dev/null
    wait $pid
    if ! cmp -s "$dir.kept" "$dir/$target" &&
        ! cmp -s "$dir/$target" "$(reference "$writer" 1 "$target")" &&
        ! whole "$writer" "$dir/$target"; then
        fail "$writer $signal: $target is neither the earlier file nor a whole new one"
    fi
    expect_clean "$writer $signal" "$dir" "$writer" "$dir.before"
}

# What a shell says of a program a signal ended: the cases do that on purpose.
shell_reports='^(Aborted|Bus error|Segmentation fault|Quit|User defined signal|File size limit)'
mkdir -p "$work/refs" "$work/cases"
for program in "$@"; do
    for writer in $(writers_of "$(basename "$program")"); do
        [ "$writer" = none ] && continue
        (
            for kind in device fifo folder input script protected symlink long_name \
                full_disk file_limit; do
                hostile "$kind" "$writer"
            done
            at_once "$writer"
            for signal in INT TERM HUP PIPE QUIT USR1 SEGV ABRT BUS; do
                # A sanitizer's report of a crash may wait for ever on a lock the signal
                # interrupted: a sanitized build is not sent one.
                case $signal in SEGV | BUS) [ -n "$sanitized" ] && continue ;; esac
                signalled "$writer" "$signal"
            done
        ) 2>&1 | grep -v -E "$shell_reports" &
    done
done
wait

failures=$(wc -l <"$work/failures")
echo "$(wc -l <"$work/checked") cases, $failures failures"
[ "$failures" -eq 0 ]
