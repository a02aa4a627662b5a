#!/bin/sh
# The table of programs in docs/programs.md (its rows "| name | ...") names every installed
# program and no other.
# Usage: command_line_docs_test.sh DOC PROGRAM...
set -u
doc=$1
shift
listed=$(sed -n 's/^| \([a-z][a-z0-9]*\) |.*/\1/p' "$doc" | sort)
installed=$(printf '%s\n' "$@" | sort)
if [ "$listed" != "$installed" ]; then
    echo "FAIL $doc lists: $(echo $listed); the installed programs are: $(echo $installed)"
    exit 1
fi
echo "ok   $doc lists every installed program: $(echo $listed)"
