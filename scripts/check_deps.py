#!/usr/bin/env python3
"""Checks that each library of the program declares the libraries it uses.

A library's declared dependencies (DEPS of cw_folder_library, or the cw_
names of target_link_libraries) must be true both ways:
- each one is used: some header of it is reached from the library's own
  files, directly or through the headers they include (a dependency none of
  whose headers it reaches is a layer it claims to sit on for nothing);
- each library whose header its files include directly is declared (one it
  uses without saying so hides a dependency from the cycle check).
An include marked "header only" (the error codes below the runtime) is a
use of declarations alone and needs no link. Prints each difference and
exits 1 when there is any.
"""
import os
import re
import subprocess
import sys

FOLDER_LIB = re.compile(r"cw_folder_library\(\s*(\w+)(.*?)\)", re.S)
ADD_LIB = re.compile(r"add_library\(\s*(\w+)\s+(?:STATIC|INTERFACE)\s*([^)]*)\)", re.S)
LINK = re.compile(r"target_link_libraries\(\s*(\w+)\s+(?:PUBLIC|INTERFACE)\s+([^)]*)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def tracked():
    return subprocess.run(["git", "ls-files"], capture_output=True, text=True, check=True).stdout.split()


def words(text):
    return [w for w in re.split(r"\s+", re.sub(r"#[^\n]*", "", text)) if w]


def libraries(files):
    """name -> {folder, sources (paths), deps (set)}"""
    libs = {}
    for cm in (f for f in files if f.endswith("CMakeLists.txt")):
        folder = os.path.dirname(cm)
        if folder.split("/")[0] in ("tests", "bench", "fuzz", ""):
            continue
        text = open(cm).read()
        taken = set()
        for m in ADD_LIB.finditer(text):
            srcs = [os.path.join(folder, s) for s in words(m.group(2))]
            libs[m.group(1)] = {"folder": folder, "sources": srcs, "deps": set()}
            taken.update(srcs)
        for m in FOLDER_LIB.finditer(text):
            args = words(m.group(2))
            exclude, deps, mode = [], set(), None
            for a in args:
                if a in ("EXCLUDE", "DEPS"):
                    mode = a
                elif mode == "EXCLUDE":
                    exclude.append(os.path.join(folder, a))
                elif mode == "DEPS" and a.startswith("cw_"):
                    deps.add(a)
            srcs = [f for f in files if os.path.dirname(f) == folder and f.endswith(".cpp") and f not in exclude]
            libs[m.group(1)] = {"folder": folder, "sources": srcs, "deps": deps}
        for m in LINK.finditer(text):
            if m.group(1) in libs:
                libs[m.group(1)]["deps"].update(w for w in words(m.group(2)) if w.startswith("cw_"))
    return libs


def main():
    files = tracked()
    libs = libraries(files)
    owner = {}  # header path -> library
    for name, lib in libs.items():
        for src in lib["sources"]:
            stem = os.path.splitext(src)[0]
            for ext in (".h",):
                if stem + ext in files:
                    owner[stem + ext] = name
    # A header with no .cpp of its own belongs to its folder's library.
    by_folder = {}
    for name, lib in libs.items():
        by_folder.setdefault(lib["folder"], []).append(name)
    for f in files:
        if not f.endswith(".h") or f in owner:
            continue
        folder = os.path.dirname(f)
        if folder.endswith("/internal"):
            folder = os.path.dirname(folder)
        names = by_folder.get(folder, [])
        folder_libs = [n for n in names if libs[n]["sources"] and libs[n]["folder"] == folder]
        if names:
            owner[f] = folder_libs[-1] if folder_libs else names[0]
    by_base = {os.path.basename(h): h for h in owner}

    def includes(path):
        """(header, header-only?) for each product header the file includes."""
        out = []
        for line in open(path, encoding="utf-8", errors="replace"):
            m = INCLUDE.match(line)
            if m and os.path.basename(m.group(1)) in by_base:
                out.append((by_base[os.path.basename(m.group(1))], "header only" in line))
        return out

    problems = []
    for name, lib in sorted(libs.items()):
        mine = list(lib["sources"]) + [h for h, o in owner.items() if o == name]
        direct = set()
        for path in mine:
            for h, header_only in includes(path):
                if owner[h] != name and not header_only:
                    direct.add(owner[h])
        reached, todo = set(), list(mine)
        while todo:
            for h, _ in includes(todo.pop()):
                if h not in reached:
                    reached.add(h)
                    todo.append(h)
        used = {owner[h] for h in reached}
        for extra in sorted(lib["deps"] - used):
            problems.append(f"{name} declares {extra} and reaches none of its headers")
        for missing in sorted(direct - lib["deps"]):
            problems.append(f"{name} includes headers of {missing} without declaring it")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
