"""Every C++ example of docs/api.md compiles against the library's headers.

    api_examples.py SOURCE COMPILER

An example with its own `main` is a program as it stands; any other is the body of a function
of a program that includes <inkcraft/gfx.h> and the standard headers an example may use. All of
them are compiled together, warnings as errors, as one translation unit per program.
"""

import os
import re
import subprocess
import sys
import tempfile

PRELUDE = """#include <cstdio>
#include <cstring>
#include <string>

#include <inkcraft/gfx.h>
"""


def examples(reference):
    return re.findall(r"^```cpp\n(.*?)^```", reference, re.S | re.M)


def programs(blocks):
    """The source of each program: one per example with a main, one for all the rest."""
    bodies = [b for b in blocks if not re.search(r"^int main\(", b, re.M)]
    whole = [PRELUDE + b for b in blocks if re.search(r"^int main\(", b, re.M)]
    functions = "".join(
        f"[[maybe_unused]] static void example_{n}() {{\n{body}}}\n\n"
        for n, body in enumerate(bodies, 1)
    )
    return whole + [PRELUDE + "\n" + functions + "int main() {}\n"]


def main():
    source, compiler = sys.argv[1], sys.argv[2]
    with open(os.path.join(source, "docs", "api.md"), encoding="utf-8") as f:
        blocks = examples(f.read())
    if not blocks:
        sys.exit("api_examples: docs/api.md has no C++ example")
    failed = False
    with tempfile.TemporaryDirectory() as folder:
        for n, program in enumerate(programs(blocks)):
            path = os.path.join(folder, f"example{n}.cpp")
            with open(path, "w", encoding="utf-8") as f:
                f.write(program)
            command = [
                compiler,
                "-std=c++20",
                "-fsyntax-only",
                "-Wall",
                "-Wextra",
                "-Werror",
                "-I",
                os.path.join(source, "include"),
                "-I",
                source,
                path,
            ]
            done = subprocess.run(command, capture_output=True, text=True)
            if done.returncode != 0:
                failed = True
                print(program, done.stderr, sep="\n", file=sys.stderr)
    if failed:
        sys.exit("api_examples: an example of docs/api.md does not compile (above)")
    print(f"api_examples: the {len(blocks)} C++ examples of docs/api.md compile")


if __name__ == "__main__":
    main()
