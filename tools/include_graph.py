#!/usr/bin/env python3
"""Which source folder includes which, from the #include lines of the program's sources.

Prints one line per folder with the folders it includes, then any cycle between folders. Exits
with status 1 when a cycle exists, so it can guard the layout in a test or by hand:

    python3 tools/include_graph.py
"""
import os
import re
import sys

FOLDERS = ["ui/app", "ui/shell", "ui/dialer", "ui/editor", "ui/info", "ui/modem", "ui/desktop", "line", "platform", "core"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:ui/)?[a-z]+)/[^"]+"', re.M)


def folder_of(path):
    """The folder a source counts in: ui/<window folder>, or the library folder."""
    parts = path.split("/")
    return "/".join(parts[:2]) if parts[0] == "ui" else parts[0]


def graph(root):
    edges = {f: set() for f in FOLDERS}
    for top in sorted({f.split("/")[0] for f in FOLDERS}):
        for base, _dirs, names in sorted(os.walk(os.path.join(root, top))):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                rel = os.path.relpath(os.path.join(base, name), root)
                folder = folder_of(rel)
                with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                    for target in INCLUDE.findall(f.read()):
                        target = folder_of(target + "/x")
                        if target in edges and target != folder:
                            edges[folder].add(target)
    return edges


def cycles(edges):
    found, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(edges[node]):
            if state.get(nxt) == "open":
                found.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    for node in FOLDERS:
        if node not in state:
            visit(node)
    return found


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    edges = graph(root)
    for folder in FOLDERS:
        print(f"{folder:10} -> {' '.join(sorted(edges[folder])) or '(nothing)'}")
    loops = cycles(edges)
    for loop in loops:
        print("cycle: " + " -> ".join(loop))
    if not loops:
        print("no folder includes a folder that includes it back")
    return 1 if loops else 0


if __name__ == "__main__":
    sys.exit(main())
