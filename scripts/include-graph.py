#!/usr/bin/env python3
"""Prints which top-level folder includes which: one line per folder that holds C++ sources,
its name, then the folders its sources include (with the number of include lines), in layer
order from the ground up. Only the project's own includes count ("folder/file.h"); a header of
the same folder named without one, a generated ui_*.h and the system's are left out. Subfolders
count as their top-level folder (framework/richtext is framework).

Usage: scripts/include-graph.py [--dot]     (--dot: a Graphviz digraph instead)
"""
import pathlib
import re
import sys

# The layers from the ground up, then what stands beside them.
ORDER = ["platform", "config", "serial", "console", "qt", "framework", "resources", "dialogs",
         "app", "cli", "sim", "tests", "bench", "fuzz"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.MULTILINE)
SOURCES = {".h", ".hpp", ".cpp", ".cc"}


def main(argv):
    if argv[1:] not in ([], ["--dot"]):
        sys.stderr.write(__doc__)
        return 0 if argv[1:] in (["-h"], ["--help"]) else 2
    root = pathlib.Path(__file__).resolve().parent.parent
    folders = sorted(p.name for p in root.iterdir()
                     if p.is_dir() and not p.name.startswith(".") and p.name != "build")
    edges = {}
    for folder in folders:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                if target in folders and target != folder:
                    counts = edges.setdefault(folder, {})
                    counts[target] = counts.get(target, 0) + 1
            edges.setdefault(folder, {})
    rank = {name: i for i, name in enumerate(ORDER)}
    key = lambda name: (rank.get(name, len(ORDER)), name)
    if argv[1:] == ["--dot"]:
        print("digraph includes {\n    rankdir=BT;")
        for folder in sorted(edges, key=key):
            for target in sorted(edges[folder], key=key):
                print(f'    "{folder}" -> "{target}";')
        print("}")
        return 0
    width = max(len(name) for name in edges) + 1
    for folder in sorted(edges, key=key):
        targets = sorted(edges[folder], key=key)
        line = "  ".join(f"{t} ({edges[folder][t]})" for t in targets) or "nothing"
        print(f"{folder + ':':<{width}} {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
