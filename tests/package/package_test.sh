#!/bin/sh
# The text example (examples/text.cpp) built out of the tree against inkcraft as a user gets it,
# run headless, its last frame compared with its golden picture (tests/golden/examples/text.png);
# in the install and deb modes the catch example (examples/catch.cpp) too, from an empty folder:
#   package_test.sh install SOURCE WORK       a shared build configured for WORK/prefix,
#                                             installed first into another prefix, then that
#                                             prefix copied elsewhere and the original removed,
#                                             then into WORK/prefix; against each built with
#                                             find_package(inkcraft) and with one compiler
#                                             command from pkg-config
#   package_test.sh subdirectory SOURCE WORK  the source tree added to a project of its own,
#                                             the example its one target built
#   package_test.sh fetchcontent SOURCE WORK  the same, the tree taken in by FetchContent
#   package_test.sh deb SOURCE WORK DIR       the Debian packages of this version in DIR (make
#                                             package), each unpacked into WORK/root-PACKAGE
#                                             with the data package it depends on; the
#                                             programs run, the example built against the
#                                             library package and run outside it
#   package_test.sh web SOURCE WORK DIR       the web build DIR (make web) installed into
#                                             WORK/prefix; built with emcmake and
#                                             find_package(inkcraft) as pages, which Chromium
#                                             opens (tests/web/own_program_test.py); pcxview
#                                             ships the native build's (INK_BUILD_DIR)
#                                             examples/sample.pcx
# Each run starts WORK afresh.
set -eu
mode=$1 source=$2 work=$3
here=$source/tests/package
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
rm -rf "$work"
mkdir -p "$work/elsewhere"

fail() {
    echo "package_test: $*" >&2
    exit 1
}

# Runs the text example $1 headless from a folder that holds no data files, without input: it
# draws its one picture and waits for a key until the host, idle, asks it to end. Its last frame
# must be its golden picture.
run_text() {
    run_example "$1" "$work/elsewhere" 500 text
}

# Runs the catch example $1 in the same way from a folder made empty for it, where it makes its
# PCX and loads it; ended by the host after 1.5 seconds, it shows its first apple and all its
# text (tests/golden/examples/catch_idle.png).
run_catch() {
    rm -rf "$work/empty" && mkdir "$work/empty"
    run_example "$1" "$work/empty" 1500 catch_idle
    [ -s "$work/empty/catch.pcx" ] || fail "$1 made no catch.pcx"
}

# run_example PROGRAM FOLDER IDLE_MS GOLDEN: PROGRAM run headless in FOLDER without input until
# the host, idle for IDLE_MS, asks it to end; its last frame must be the golden picture GOLDEN.
run_example() {
    frame=$work/$(basename "$1").png
    (cd "$2" && INK_HOST=headless INK_IDLE_TIMEOUT_MS=$3 INK_LAST_FRAME=$frame \
        "$1" 2>"$frame.log") ||
        { status=$?; cat "$frame.log"; fail "$1 ended with status $status"; }
    /usr/bin/python3 "$here/check_frame.py" "$frame" "$source/tests/golden/examples/$4.png" ||
        fail "$1 did not draw the golden picture $4.png"
    echo "package_test: $1 drew its golden picture"
}

# The text and catch examples built by CMake against the package under prefix $1
# (CMAKE_PREFIX_PATH), in $work/user.
cmake_text() {
    rm -rf "$work/user" "$work/user-next"
    cmake -S "$here" -B "$work/user" -DCMAKE_PREFIX_PATH="$1" -DINKCRAFT_VERSION="$version" \
        >"$work/user.log" || { cat "$work/user.log"; fail "find_package(inkcraft $version)"; }
    cmake --build "$work/user" >>"$work/user.log" || { cat "$work/user.log"; fail "build"; }
    # A later major version is not this one.
    if cmake -S "$here" -B "$work/user-next" -DCMAKE_PREFIX_PATH="$1" \
        -DINKCRAFT_VERSION="$((${version%%.*} + 1))" >/dev/null 2>&1; then
        fail "find_package(inkcraft $((${version%%.*} + 1))) accepted version $version"
    fi
}

# The text and catch examples built against the installed package under prefix $1: with CMake,
# and with pkg-config ($2: the rest of the compiler command), each run from a folder without
# data.
build_and_run_text() {
    cmake_text "$1"
    run_text "$work/user/text"
    run_catch "$work/user/catch"
    pc=$(find "$1" -name inkcraft-gfx.pc)
    [ -n "$pc" ] || fail "no inkcraft-gfx.pc under $1"
    # The include folder alone: no folder of the library's own headers beside the user's.
    cflags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags inkcraft-gfx)
    case "$cflags" in
    *include/inkcraft*) fail "pkg-config --cflags adds a folder of the headers: $cflags" ;;
    esac
    # shellcheck disable=SC2046
    c++ -std=c++20 -o "$work/text-pc" "$source/examples/text.cpp" ${2:+"$2"} \
        $(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs inkcraft-gfx) ||
        fail "the pkg-config build"
    run_text "$work/text-pc"
    # shellcheck disable=SC2046
    c++ -std=c++20 -o "$work/catch-pc" "$source/examples/catch.cpp" ${2:+"$2"} \
        $(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs inkcraft-gfx) ||
        fail "the pkg-config build of catch"
    run_catch "$work/catch-pc"
    # GNU C++ predefines linux and unix; a data path through them stays a path.
    # shellcheck disable=SC2046
    c++ -std=gnu++20 -o "$work/text-pc" "$source/examples/text.cpp" ${2:+"$2"} \
        $(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs inkcraft-gfx) ||
        fail "the pkg-config build with GNU extensions"
    run_text "$work/text-pc"
}

# The folder $1 holds the programs of INK_PROGRAMS, executable, and nothing else.
check_programs() {
    [ -n "${INK_PROGRAMS:-}" ] || fail "INK_PROGRAMS names no programs"
    for program in $INK_PROGRAMS; do
        [ -x "$1/$program" ] || fail "$program is not installed in $1"
    done
    found=$(ls "$1" | sort | tr '\n' ' ')
    wanted=$(printf '%s\n' $INK_PROGRAMS | sort | tr '\n' ' ')
    [ "$found" = "$wanted" ] || fail "$1 holds $found, not the programs $wanted"
    echo "package_test: $1 holds the programs $wanted"
}

# The prefix $1 holds a manual page for each program of INK_PROGRAMS, made from its --help (its
# NAME line, its SYNOPSIS from the usage line, its OPTIONS), and no other.
check_man_pages() {
    dir=$1/share/man/man1
    for program in $INK_PROGRAMS; do
        [ -f "$dir/$program.1.gz" ] || fail "$program has no manual page in $dir"
        text=$(gzip -dc "$dir/$program.1.gz") || fail "$dir/$program.1.gz is not gzip"
        printf '%s\n' "$text" | grep -q "^$program \\\\- ." ||
            fail "$program's manual page has no NAME line"
        for section in SYNOPSIS OPTIONS; do
            printf '%s\n' "$text" | grep -q "^\\.SH $section" ||
                fail "$program's manual page has no $section"
        done
    done
    found=$(ls "$dir" | sort | tr '\n' ' ')
    wanted=$(printf '%s.1.gz\n' $INK_PROGRAMS | sort | tr '\n' ' ')
    [ "$found" = "$wanted" ] || fail "$dir holds $found, not the pages $wanted"
    echo "package_test: $dir holds a manual page for each program"
}

version=$(sed -n 's/^project(inkcraft VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || fail "no project version in $source/CMakeLists.txt"

case $mode in
install)
    prefix=$work/prefix
    cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DINK_TESTS=OFF \
        -DBUILD_SHARED_LIBS=ON -DCMAKE_INSTALL_PREFIX="$prefix" >"$work/build.log" ||
        { cat "$work/build.log"; fail "configure"; }
    cmake --build "$work/build" -j "$jobs" >>"$work/build.log" ||
        { cat "$work/build.log"; fail "build"; }
    # Installed into a prefix it was not configured for, then that prefix copied elsewhere and
    # removed: the programs and the programs built against each find the data there.
    for at in other copied; do
        if [ $at = other ]; then
            cmake --install "$work/build" --prefix "$work/$at" >>"$work/build.log"
        else
            cp -a "$work/other" "$work/$at" && rm -rf "$work/other"
        fi
        (cd "$work/elsewhere" && INK_HOST=headless INK_RETRACE_HZ=0 INK_LAST_FRAME=$work/show.png \
            "$work/$at/bin/inkshow" "$source/examples/hello.pen" 2>"$work/show.log") ||
            { cat "$work/show.log"; fail "$at: inkshow ended with status $?"; }
        build_and_run_text "$work/$at" "-Wl,-rpath,$work/$at/lib"
        # Told nothing by its build, a program finds the data beside the shared library.
        c++ -std=c++20 -o "$work/text-plain" "$source/examples/text.cpp" -I"$work/$at/include" \
            -L"$work/$at/lib" -linkcraft-gfx -Wl,-rpath,"$work/$at/lib" ||
            fail "the build without the package's files"
        run_text "$work/text-plain"
    done
    rm -rf "$work/copied"
    cmake --install "$work/build" >>"$work/build.log"
    [ -f "$prefix/lib/libinkcraft-gfx.so" ] || fail "no shared library installed"
    check_programs "$prefix/bin"
    check_man_pages "$prefix"
    # The shared build's own programs run from the prefix.
    (cd "$work/elsewhere" && INK_HOST=headless INK_RETRACE_HZ=0 INK_LAST_FRAME=$work/show.png \
        "$prefix/bin/inkshow" "$source/examples/hello.pen") || fail "inkshow ended with status $?"
    [ -s "$work/show.png" ] || fail "inkshow wrote no frame"
    # Built and run outside the prefix: the library's installed data folder serves it.
    build_and_run_text "$prefix" "-Wl,-rpath,$prefix/lib"
    # The package's data moved to a folder of the user's own: named by INK_DATA_DIR it serves;
    # not named, the program finds none, and its line says where it looked.
    mv "$prefix/share/inkcraft" "$work/mine"
    (cd "$work/elsewhere" && INK_DATA_DIR=$work/mine INK_HOST=headless INK_IDLE_TIMEOUT_MS=500 \
        INK_LAST_FRAME=$work/mine.png "$work/user/text" 2>"$work/mine.log") ||
        fail "text with INK_DATA_DIR ended with status $?"
    /usr/bin/python3 "$here/check_frame.py" "$work/mine.png" \
        "$source/tests/golden/examples/text.png" || fail "text did not find INK_DATA_DIR's data"
    (cd "$work/elsewhere" && INK_HOST=headless INK_IDLE_TIMEOUT_MS=500 \
        "$work/user/text" 2>"$work/none.log") || true
    mv "$work/mine" "$prefix/share/inkcraft"
    grep -q "cannot open hangul.fnt (looked in the working directory, .*in $prefix/share/inkcraft" \
        "$work/none.log" || { cat "$work/none.log"; fail "the line does not say where it looked"; }
    echo "package_test: without its data the program says where it looked"
    ;;
subdirectory | fetchcontent)
    fetch=OFF
    [ "$mode" = subdirectory ] || fetch=ON
    cmake -S "$here" -B "$work/user" -DINKCRAFT_SOURCE="$source" -DINKCRAFT_FETCH=$fetch \
        >"$work/user.log" ||
        { cat "$work/user.log"; fail "configure"; }
    for target in unit_tests app_tests benchmarks; do
        if cmake --build "$work/user" --target help | grep -q "\\b$target\\b"; then
            fail "the parent project got $target"
        fi
    done
    # The one program alone: the data it needs come with it.
    cmake --build "$work/user" -j "$jobs" --target text >>"$work/user.log" ||
        { cat "$work/user.log"; fail "build"; }
    run_text "$work/user/text"
    ;;
deb)
    # The package $1 of this version in DIR.
    deb_of() {
        found=$(find "$packages" -maxdepth 1 -name "${1}_${version}_*.deb" | head -n 1)
        [ -n "$found" ] || fail "no ${1}_${version}_*.deb in $packages: make package makes it"
        echo "$found"
    }
    packages=$4
    # The three packages of this version, each unpacked into a root of its own together with
    # what it depends on among them, as dpkg would install it: inkcraft-data alone, the
    # programs (inkcraft) and the library (libinkcraft-dev) each on it.
    for package in inkcraft libinkcraft-dev inkcraft-data; do
        deb=$(deb_of $package)
        for field in Package Version Maintainer Description Architecture; do
            [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "$package has no $field"
        done
        [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$package is not version $version"
        # The files a package holds, for the check that no two hold the same.
        dpkg-deb -c "$deb" | awk '!/^d/ {print $6}' >"$work/$package.files"
        roots=$package
        [ "$package" != inkcraft-data ] || roots="$package inkcraft libinkcraft-dev"
        for into in $roots; do
            dpkg-deb -x "$deb" "$work/root-$into"
        done
        cmp -s "$work/root-$package/usr/share/doc/$package/copyright" \
            "$source/cmake/debian-copyright" || fail "$package does not carry the copyright file"
    done
    duplicated=$(sort "$work"/*.files | uniq -d)
    [ -z "$duplicated" ] || fail "files in more than one package: $duplicated"
    [ "$(dpkg-deb -f "$(deb_of inkcraft-data)" Architecture)" = all ] ||
        fail "inkcraft-data is not for every architecture"
    depends=$(dpkg-deb -f "$(deb_of inkcraft)" Depends)
    for wanted in libsdl2 libavcodec "inkcraft-data (= $version)"; do
        case "$depends" in
        *"$wanted"*) ;;
        *) fail "inkcraft does not depend on $wanted: $depends" ;;
        esac
    done
    # A program on the library pulls neither the programs nor FFmpeg's libraries.
    depends=$(dpkg-deb -f "$(deb_of libinkcraft-dev)" Depends)
    case "$depends" in
    *"inkcraft-data (= $version)"*) ;;
    *) fail "libinkcraft-dev does not depend on inkcraft-data (= $version): $depends" ;;
    esac
    for package in libinkcraft-dev inkcraft-data; do
        depends=$(dpkg-deb -f "$(deb_of $package)" Depends)
        if echo "$depends" | tr ',' '\n' | grep -Eq 'libav|libsw|^ *inkcraft( |$)'; then
            fail "$package pulls the programs or FFmpeg: $depends"
        fi
    done
    [ ! -e "$work/root-libinkcraft-dev/usr/bin" ] || fail "libinkcraft-dev holds programs"
    [ ! -e "$work/root-inkcraft/usr/include" ] || fail "inkcraft holds the library's headers"
    usr=$work/root-inkcraft/usr
    check_programs "$usr/bin"
    check_man_pages "$usr"
    # The programs find the data beside them: a replay without a word of missing data.
    (cd "$work/elsewhere" && INK_HOST=headless INK_RETRACE_HZ=0 INK_LAST_FRAME=$work/show.png \
        "$usr/bin/inkshow" "$source/examples/hello.pen" 2>"$work/show.log") ||
        { cat "$work/show.log"; fail "inkshow from the package ended with status $?"; }
    if grep -q "cannot open" "$work/show.log"; then
        cat "$work/show.log"
        fail "inkshow from the package did not find its data"
    fi
    # Built against the library package alone and run outside it, which is not where it was
    # configured for.
    build_and_run_text "$work/root-libinkcraft-dev/usr" ""
    ;;
web)
    prefix=$work/prefix
    cmake --install "$4" --prefix "$prefix" >"$work/install.log" ||
        { cat "$work/install.log"; fail "cmake --install $4"; }
    [ ! -e "$prefix/bin" ] || fail "the web build installed programs: $(ls "$prefix/bin")"
    # The web build's package is found in its own root: emscripten's toolchain looks for
    # packages only there.
    sample=$INK_BUILD_DIR/examples/sample.pcx
    [ -f "$sample" ] || fail "no $sample: the native build makes it"
    emcmake cmake -S "$here" -B "$work/user" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DINKCRAFT_VERSION="$version" -DSAMPLE_PCX="$sample" >"$work/user.log" 2>&1 ||
        { cat "$work/user.log"; fail "find_package(inkcraft $version) under emcmake"; }
    cmake --build "$work/user" -j "$jobs" >>"$work/user.log" 2>&1 ||
        { cat "$work/user.log"; fail "build"; }
    INK_OWN_PROGRAMS=$work/user/bin /usr/bin/python3 "$source/tests/web/own_program_test.py" -v ||
        fail "the pages in the browser"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
