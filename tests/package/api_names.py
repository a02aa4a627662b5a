"""Every name the installed headers declare is in docs/api.md and docs/cheatsheet.md, each
function with its declaration as the header gives it, and neither names a function the headers
do not declare.

    api_names.py SOURCE            checks the reference and the cheat sheet against the headers
    api_names.py SOURCE --list     prints the names found, one a line, with their kind
    api_names.py SOURCE --catches  checks that a name of each kind left out of the reference,
                                   a changed declaration and a stale one are reported

The headers are those include/inkcraft/gfx.h includes, followed through their own includes of
the tree's headers; each header installed (INK_GFX_HEADERS of cmake/libraries.cmake) must be
among them. They are read simply: comments, attributes and preprocessor lines dropped,
then each declaration at namespace level taken as a record (struct, class, union, enum and its
enumerators), a type (using), a function (a name before its first parenthesis) or an object or
constant (the name before its initialiser or array size). Namespaces named *_detail hold the
headers' own helpers and are passed over. A name counts as documented when it appears as a
whole word inside a `code span` of the reference. A function's declaration is its statement
without `inline` or `extern`, compared with spaces ignored: in the reference a code span, in the
cheat sheet a statement of a code block (its lines up to a `;`, comments dropped). A code span
or a statement that reads as a declaration of a function (a type, a name, its parameters) must
be one.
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
    """(kind, name, statement) of each declaration at namespace level of cleaned header text."""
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
                        ("constant", n, "") for n in re.findall(r"(\w+)\s*(?:=[^,]*)?(?:,|$)", body)
                    ]
                names += [(k, n, statement) for k, n in named(statement)]
                i = semicolon + 1
            else:  # a function with its body
                names += [(k, n, statement) for k, n in named(statement)]
                i = end
            start = i
            continue
        names += [(k, n, statement) for k, n in named(statement)]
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


def found_in(source):
    """(kind, name, statement) of every declaration of the installed headers, once each."""
    found = []
    for path in headers(source):
        with open(path, encoding="utf-8") as f:
            for declared in declarations(clean(f.read())):
                if declared not in found:
                    found.append(declared)
    return found


def names(source):
    found = []
    for kind, name, _ in found_in(source):
        if (kind, name) not in found:
            found.append((kind, name))
    return found


def key(declaration):
    """A declaration as it is compared: without `inline` or `extern`, spaces ignored."""
    return re.sub(r"\s+", "", re.sub(r"^(?:inline|extern)\s+", "", declaration.strip()))


def signatures(source):
    """name -> the keys of its declarations, for every function of the installed headers."""
    found = {}
    for kind, name, statement in found_in(source):
        if kind == "function":
            found.setdefault(name, set()).add(key(statement))
    return found


# A type (words, ::, <...>, * and &), a name, then its parameters: how a declaration reads.
LOOKS_DECLARED = re.compile(
    r"^(?:template\s*<[^>]*>\s*)?[\w:<>,\s*&]*[\w>*&]\s+[*&]*(\w+)\s*\(.*\)"
)


def declared_in(text, cheat_sheet):
    """(name, key) of what reads as a function's declaration: code spans of the reference, or
    the statements of the cheat sheet's code blocks."""
    if cheat_sheet:
        pieces = []
        for block in re.findall(r"^```cpp\n(.*?)^```", text, re.S | re.M):
            pieces += re.sub(r"//[^\n]*", "", block).split(";")
    else:
        pieces = re.findall(r"`([^`\n]+)`", text)
    found = []
    for piece in (" ".join(p.split()) for p in pieces):
        m = LOOKS_DECLARED.match(piece)
        if m and not re.match(r"^(?:return|else)\b", piece):
            found.append((m.group(1), key(piece)))
    return found


def signature_gaps(sigs, text, where, cheat_sheet):
    """Lines saying which declarations `text` lacks, and which it has that no header makes."""
    declared = declared_in(text, cheat_sheet)
    keys = {k for _, k in declared}
    gaps = [
        f"{where} does not give the declaration {k} of {name}"
        for name, ks in sigs.items()
        for k in sorted(ks)
        if k not in keys
    ]
    gaps += [
        f"{where} declares {name} as {k}, which no installed header does"
        for name, k in declared
        if k not in sigs.get(name, set())
    ]
    return gaps


def documented(reference):
    """The words of its code spans and code blocks."""
    words = set()
    for span in re.findall(r"`([^`\n]+)`", reference) + re.findall(
        r"^```\w*\n(.*?)^```", reference, re.S | re.M
    ):
        words.update(re.findall(r"\w+", span))
    return words


def missing(found, reference):
    words = documented(reference)
    return [(kind, name) for kind, name in found if name not in words]


def read(source, name):
    with open(os.path.join(source, "docs", name), encoding="utf-8") as f:
        return f.read()


def main():
    source = sys.argv[1]
    found = names(source)
    sigs = signatures(source)
    reference, cheat_sheet = read(source, "api.md"), read(source, "cheatsheet.md")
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
        # A parameter renamed in one document: the header's declaration is missing there, and
        # the document's is one no header makes.
        for where, text, in_block in (
            ("reference", reference, False),
            ("cheat sheet", cheat_sheet, True),
        ):
            changed = text.replace("int gfx_open(int mode)", "int gfx_open(int video_mode)", 1)
            if changed == text or len(signature_gaps(sigs, changed, where, in_block)) != 2:
                sys.exit(f"api_names: a changed declaration in the {where} is not reported")
        print("api_names: a name of each kind left out, and a changed declaration, are reported")
        return
    reached = headers(source)
    unreached = [h for h in installed(source) if h not in reached]
    for path in unreached:
        print(
            f"include/inkcraft/gfx.h does not include {os.path.relpath(path, source)}",
            file=sys.stderr,
        )
    problems = [
        f"docs/api.md does not name the {kind} {name}" for kind, name in missing(found, reference)
    ]
    problems += [
        f"docs/cheatsheet.md does not name the {kind} {name}"
        for kind, name in missing(found, cheat_sheet)
    ]
    problems += signature_gaps(sigs, reference, "docs/api.md", False)
    problems += signature_gaps(sigs, cheat_sheet, "docs/cheatsheet.md", True)
    for line in problems:
        print(line, file=sys.stderr)
    if problems or unreached:
        sys.exit(1)
    print(
        f"api_names: all {len(found)} names of the installed headers are in docs/api.md and "
        f"docs/cheatsheet.md, the {sum(map(len, sigs.values()))} declarations as the headers "
        "give them"
    )


if __name__ == "__main__":
    main()
