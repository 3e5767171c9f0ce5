#!/usr/bin/env python3
"""Checks of the source tree as a whole, run by CTest.

  check_tree.py sources ROOT   every C++ file under src/, tests/ and bench/ is
                               named in a CMakeLists.txt, so none is left out
                               of the build unseen
  check_tree.py cycles ROOT    prints the include graph of src/core by module
                               (a header and its source together) and fails
                               when modules include each other in a circle
  check_tree.py format ROOT CLANG_FORMAT
                               every C++ file follows the repository's
                               .clang-format
"""

import os
import re
import subprocess
import sys

CPP = (".cpp", ".h")
LISTED_DIRS = ["src", "tests", "bench"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def cpp_files(root, top):
    for folder, dirs, files in os.walk(os.path.join(root, top)):
        dirs[:] = sorted(d for d in dirs if d not in ("corpus",))
        for name in sorted(files):
            if name.endswith(CPP):
                yield os.path.relpath(os.path.join(folder, name), root)


def cmake_texts(root):
    texts = {}
    for top in LISTED_DIRS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            if "CMakeLists.txt" in files:
                path = os.path.join(folder, "CMakeLists.txt")
                with open(path, encoding="utf-8") as f:
                    texts[os.path.relpath(folder, root)] = f.read()
    return texts


SUITE = re.compile(r"tessary_add_test_suite\(\w+\s+\$\{CMAKE_CURRENT_SOURCE_DIR\}/(\w+)([^)]*)\)")
# Folders whose programs are made one per name (the file's name without .cpp).
ONE_PROGRAM_PER_NAME = ("bench", os.path.join("tests", "fuzz"))


def named_paths(folder, text):
    """The paths, from folder, that a CMakeLists.txt names: its words, and the
    files of each test suite under the suite's folder."""
    words = set(re.findall(r"[\w./+-]+", text))
    for suite_dir, files in SUITE.findall(text):
        words.update(os.path.join(suite_dir, name) for name in files.split() if name != "LIBS")
    return words


def unlisted(root):
    """The C++ files that no CMakeLists.txt above them names by their path
    from its folder (or, where programs are made one per name, by their name
    without extension)."""
    texts = {folder: named_paths(folder, text) for folder, text in cmake_texts(root).items()}
    missing = []
    for top in LISTED_DIRS:
        for path in cpp_files(root, top):
            found = False
            folder = os.path.dirname(path)
            while folder and not found:
                words = texts.get(folder)
                if words is not None:
                    found = os.path.relpath(path, folder) in words
                    if not found and folder in ONE_PROGRAM_PER_NAME:
                        found = os.path.splitext(os.path.basename(path))[0] in words
                folder = os.path.dirname(folder)
            if not found:
                missing.append(path)
    return missing


def module_of(path):
    return os.path.splitext(path)[0]


def include_graph(root):
    core = os.path.join(root, "src", "core")
    modules = {}
    for path in cpp_files(root, os.path.join("src", "core")):
        rel = os.path.relpath(os.path.join(root, path), core)
        modules.setdefault(module_of(rel), set())
    for module in modules:
        for ext in CPP:
            path = os.path.join(core, module + ext)
            if not os.path.exists(path):
                continue
            with open(path, encoding="utf-8") as f:
                for name in INCLUDE.findall(f.read()):
                    target = module_of(name)
                    if target in modules and target != module:
                        modules[module].add(target)
    return modules


def circles(graph):
    """Strongly connected components of more than one module (Tarjan)."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    found = []
    counter = [0]
    sys.setrecursionlimit(10000)

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph[node]):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            part = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                part.append(top)
                if top == node:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    command, root = argv[1], os.path.abspath(argv[2])
    if command == "sources":
        missing = unlisted(root)
        for path in missing:
            print(f"not named in any CMakeLists.txt: {path}")
        return 1 if missing else 0
    if command == "cycles":
        graph = include_graph(root)
        for module in sorted(graph):
            if graph[module]:
                print(f"{module} -> {', '.join(sorted(graph[module]))}")
        found = circles(graph)
        for part in found:
            print(f"include circle of {len(part)} modules: {' '.join(part)}")
        return 1 if found else 0
    if command == "format":
        if len(argv) < 4:
            print(__doc__)
            return 2
        files = [p for top in LISTED_DIRS for p in cpp_files(root, top)]
        result = subprocess.run([argv[3], "--dry-run", "--Werror", "--style=file"] + files, cwd=root,
                                capture_output=True, text=True)
        bad = sorted(set(re.findall(r"^(\S+?):\d+:\d+: (?:error|warning)", result.stderr, re.M)))
        for path in bad:
            print(f"not formatted as .clang-format says: {path}")
        if result.returncode != 0 and not bad:
            print(result.stderr)
        return 1 if result.returncode != 0 else 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
