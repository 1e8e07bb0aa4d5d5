#!/usr/bin/env python3
"""Lists the names that the product's headers declare and nothing uses.

A name counts as used when some line of the tracked sources (product, tests,
benchmarks, fuzz targets) mentions it other than to declare or define it.
Exits 1 when there is any, printing one line each: header:line: name.
"""
import re
import subprocess
import sys

PRODUCT_HEADER = re.compile(r"^(?!tests/|bench/|fuzz/).*\.h$")
SOURCE = re.compile(r".*\.(h|cpp)$")

# Declarations at the top level of a header (no indentation): functions,
# variables and constants, macros, types.
FUNC = re.compile(r"^(?:[\w:<>,*&\[\]]+\s+)+[*&]*(~?[A-Za-z_]\w*)\s*\(")
VAR = re.compile(r"^(?:(?:extern|inline|static|constexpr|const)\s+)+[\w:<>,*& ]+?\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*(?:=|;|\{)")
MACRO = re.compile(r"^#\s*define\s+([A-Za-z_]\w*)")
# An enumeration is used through its members; its name may only document
# an int, so enumerations are left out.
TYPE = re.compile(r"^(?:struct|union|using)\s+([A-Za-z_]\w*)")
# Handles of keys that the books' layout declares: each key file exists
# whether or not the code positions it by this name.
LAYOUT = {"CAT_DATE_KEY"}
KEYWORDS = {"operator", "main", "if", "for", "while", "switch", "return", "sizeof", "static_assert", "decltype"}


def tracked(pattern):
    out = subprocess.run(["git", "ls-files"], capture_output=True, text=True, check=True).stdout.split()
    return [p for p in out if pattern.match(p)]


def code_of(line):
    """The line without its // comment and string literals."""
    line = re.sub(r'"(?:\\.|[^"\\])*"', '""', line)
    cut = line.find("//")
    return line if cut < 0 else line[:cut]


def declared_in(path):
    names = []
    depth = 0
    in_comment = False
    for no, raw in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
        line = code_of(raw)
        if in_comment:
            if "*/" not in line:
                continue
            line = line.split("*/", 1)[1]
            in_comment = False
        if "/*" in line and "*/" not in line:
            in_comment = True
            line = line.split("/*", 1)[0]
        if depth == 0 or line.startswith("#"):
            for rx in (MACRO, TYPE, VAR, FUNC):
                m = rx.match(line)
                if m and m.group(1) not in KEYWORDS | LAYOUT and not m.group(1).endswith("_H"):
                    names.append((m.group(1), no))
                    break
        # Namespaces do not nest a declaration deeper.
        if not re.match(r"^\s*(?:namespace\b.*|extern\s+\"C\"\s*)\{", line):
            depth += line.count("{") - line.count("}")
        depth = max(depth, 0)
    return names


def main():
    sources = tracked(SOURCE)
    text = {}
    for p in sources:
        text[p] = [code_of(l) for l in open(p, encoding="utf-8", errors="replace")]
    unused = []
    for header in tracked(PRODUCT_HEADER):
        for name, no in declared_in(header):
            word = re.compile(r"\b" + re.escape(name) + r"\b")
            # A line at the top level that starts a declaration or a
            # definition of the name does not use it.
            decl = re.compile(r"^(?:[\w:<>,*&\[\]]+\s+)+[*&]*(?:\w+::)*" + re.escape(name) + r"\s*[\(\[=;{]"
                              r"|^#\s*define\s+" + re.escape(name) + r"\b"
                              r"|^(?:struct|enum(?:\s+class)?|union|using)\s+" + re.escape(name) + r"\b")
            used = False
            for p, lines in text.items():
                for line in lines:
                    if word.search(line) and not decl.match(line):
                        used = True
                        break
                if used:
                    break
            if not used:
                unused.append(f"{header}:{no}: {name}")
    for u in unused:
        print(u)
    if unused:
        print(f"{len(unused)} public names declared and never used", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
