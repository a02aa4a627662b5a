#!/bin/sh
# A program's manual page from its --help and --version, made by help2man with the program's
# include file (its NAME line, and any section of its own), compressed as Debian installs them:
#   [HELP2MAN=path] man_page.sh PROGRAM INCLUDE.h2m OUT.1.gz
# The command line's --help becomes what help2man reads for a SYNOPSIS and OPTIONS: "usage:"
# becomes "Usage:", ended by a blank line, and "options:" "Options:", which the first option
# gets where the text has no such heading.
set -eu
program=$1 include=$2 out=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
name=$(basename "$program")
# help2man names the page after the program it runs: a stand-in of the same name.
cat >"$dir/$name" <<WRAPPER
#!/bin/sh
"$program" "\$@" >"$dir/text" || exit
awk 'NR == 1 && sub(/^usage:/, "Usage:") { print; print ""; next }
    /^options:\$/ { \$0 = "Options:"; heading = 1 }
    /^  -/ && !heading { print ""; print "Options:"; heading = 1 }
    { print }' "$dir/text"
WRAPPER
chmod +x "$dir/$name"
"${HELP2MAN:-help2man}" --no-info --include="$include" --output="$dir/$name.1" "$dir/$name"
gzip -9n <"$dir/$name.1" >"$out.tmp"
mv "$out.tmp" "$out"
