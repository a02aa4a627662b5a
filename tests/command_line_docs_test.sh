#!/bin/sh
# The docs' tables against the programs:
#   command_line_docs_test.sh programs DOC PROGRAM...  the table of programs in DOC (its rows
#                                                      "| name | ...") names every installed
#                                                      program and no other
#   command_line_docs_test.sh options DOC PROGRAM      the table of options in DOC (its rows
#                                                      "| `--name ...` | ...") names every
#                                                      option PROGRAM --help lists, and no other
set -u
what=$1 doc=$2
shift 2
case $what in
programs)
    listed=$(sed -n 's/^| \([a-z][a-z0-9]*\) |.*/\1/p' "$doc" | sort)
    actual=$(printf '%s\n' "$@" | sort)
    ;;
options)
    listed=$(grep '^| `--' "$doc" | sed 's/ | .*//' | grep -o -e '--[a-z-]*' | sort)
    actual=$("$1" --help | grep -o -e '^  --[a-z-]*' | sed 's/^ *//' | sort)
    ;;
esac
if [ -z "$actual" ] || [ "$listed" != "$actual" ]; then
    echo "FAIL $doc lists: $(echo $listed); the $what are: $(echo $actual)"
    exit 1
fi
echo "ok   $doc lists every one of the $what: $(echo $listed)"
