"""Every name the installed headers declare is in docs/api.md.

    api_names.py SOURCE            checks the reference against the headers
    api_names.py SOURCE --list     prints the names found, one a line, with their kind
    api_names.py SOURCE --catches  checks that a name of each kind left out of the reference
                                   is reported

The headers are those include/inkcraft/gfx.h includes, followed through their own includes of
the tree's headers; each header installed (INK_GFX_HEADERS of cmake/libraries.cmake) must be
among them. They are read simply: comments, attributes and preprocessor lines dropped,
then each declaration at namespace level taken as a record (struct, class, union, enum and its
enumerators), a type (using), a function (a name before its first parenthesis) or an object or
constant (the name before its initialiser or array size). Namespaces named *_detail hold the
headers' own helpers and are passed over. A name counts as documented when it appears as a
whole word inside a `code span` of the reference.
"""

import os
import re
import sys


def headers(source):
    """The umbrella and every header of the tree it reaches, in include order."""
    found = []
    todo = [os.path.join(source, "include", "inkcraft", "gfx.h")]
    while todo:
        path = todo.pop(0)
        if path in found:
            continue
        found.append(path)
        with open(path, encoding="utf-8") as f:
            for name in re.findall(r'^\s*#\s*include\s+"([^"]+)"', f.read(), re.M):
                # As the compiler looks: beside the including header, then from the tree's root.
                beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
                todo.append(beside if os.path.exists(beside) else os.path.join(source, name))
    return found


def installed(source):
    """The public headers cmake/libraries.cmake lists for installing."""
    with open(os.path.join(source, "cmake", "libraries.cmake"), encoding="utf-8") as f:
        listed = re.search(r"set\(INK_GFX_HEADERS([^)]*)\)", f.read())
    return [os.path.join(source, name) for name in listed.group(1).split()]


def skip_braces(text, i):
    """The index after the brace block that opens at text[i]."""
    depth = 0
    while i < len(text):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def clean(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    text = re.sub(r'"(\\.|[^"\\])*"', '""', text)
    text = re.sub(r"'(\\.|[^'\\])*'", "''", text)
    text = re.sub(r"^\s*#[^\n]*", " ", text, flags=re.M)
    return re.sub(r"\[\[.*?\]\]", " ", text, flags=re.S)


def declarations(text):
    """(kind, name) of each declaration at namespace level of cleaned header text."""
    names = []
    i, start = 0, 0
    while i < len(text):
        c = text[i]
        if c not in "{;}":
            i += 1
            continue
        statement = " ".join(text[start:i].split())
        if c == "}":  # the end of a namespace
            i += 1
            start = i
            continue
        if c == "{":
            space = re.match(r"namespace\s*(\w*)$", statement)
            if space:
                i = skip_braces(text, i) if space.group(1).endswith("_detail") else i + 1
                start = i
                continue
            end = skip_braces(text, i)
            if re.match(r"(enum\b|.*=\s*$)", statement) or re.match(
                r"(struct|class|union)\b", statement
            ):
                body = text[i + 1 : end - 1]
                semicolon = text.index(";", end)
                if statement.startswith("enum"):
                    names += [
                        ("constant", n) for n in re.findall(r"(\w+)\s*(?:=[^,]*)?(?:,|$)", body)
                    ]
                names += named(statement)
                i = semicolon + 1
            else:  # a function with its body
                names += named(statement)
                i = end
            start = i
            continue
        names += named(statement)
        i += 1
        start = i
    return names


def named(statement):
    """(kind, name) declared by one statement, without its body or initialiser."""
    if not statement or statement.startswith(("static_assert", "namespace")):
        return []
    record = re.match(r"(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)", statement)
    if record:
        return [("record", record.group(1))]
    alias = re.match(r"using\s+(\w+)\s*=", statement)
    if alias:
        return [("type", alias.group(1))]
    statement = re.sub(r"^template\s*<[^>]*>\s*", "", statement)
    head = statement.split("=", 1)[0]
    if "(" in head:
        return [("function", re.search(r"(\w+)\s*\($", head[: head.index("(") + 1]).group(1))]
    declarator = re.search(r"(\w+)\s*(?:\[[^\]]*\]\s*)*$", head.strip())
    kind = "constant" if re.search(r"\bconstexpr\b|\bconst\b", head) else "object"
    return [(kind, declarator.group(1))]


def names(source):
    found = []
    for path in headers(source):
        with open(path, encoding="utf-8") as f:
            for kind, name in declarations(clean(f.read())):
                if (kind, name) not in found:
                    found.append((kind, name))
    return found


def documented(reference):
    words = set()
    for span in re.findall(r"`([^`\n]+)`", reference):
        words.update(re.findall(r"\w+", span))
    return words


def missing(found, reference):
    words = documented(reference)
    return [(kind, name) for kind, name in found if name not in words]


def main():
    source = sys.argv[1]
    found = names(source)
    with open(os.path.join(source, "docs", "api.md"), encoding="utf-8") as f:
        reference = f.read()
    if "--list" in sys.argv:
        for kind, name in found:
            print(kind, name)
        return
    if "--catches" in sys.argv:
        # One name of each kind, taken out of the reference, must be the one reported.
        for kind in ("function", "record", "type", "constant", "object"):
            kind_, name = next(n for n in found if n[0] == kind)
            cut = re.sub(rf"\b{name}\b", "", reference)
            if missing(found, cut) != [(kind_, name)]:
                sys.exit(f"api_names: {kind} {name} left out of the reference is not reported")
        print("api_names: a name of each kind left out is reported")
        return
    reached = headers(source)
    unreached = [h for h in installed(source) if h not in reached]
    for path in unreached:
        print(
            f"include/inkcraft/gfx.h does not include {os.path.relpath(path, source)}",
            file=sys.stderr,
        )
    gaps = missing(found, reference)
    for kind, name in gaps:
        print(f"docs/api.md does not name the {kind} {name}", file=sys.stderr)
    if gaps or unreached:
        sys.exit(1)
    print(f"api_names: all {len(found)} names of the installed headers are in docs/api.md")


if __name__ == "__main__":
    main()
