#!/usr/bin/env python3
"""Holds the tree (this one, or the one named) to the layout table in its README.md: each folder includes only
itself and the folders its row names, and a folder marked "no" includes no Qt.
A source folder without a row is an error too. Prints each breach; exit 1 if any."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
readme = (root / "README.md").read_text(encoding="utf-8")
table = re.search(r"<!-- layers -->\n(.*?)<!-- /layers -->", readme, re.S)
if not table:
    sys.exit("check-layers: README.md has no layout table between <!-- layers --> and <!-- /layers -->")

rows = {}
for line in table.group(1).splitlines():
    cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
    folder = re.fullmatch(r"`([a-z_]+)/`", cells[0]) if len(cells) == 4 else None
    if not folder:
        continue
    allowed = {name.strip() for name in cells[2].split(",") if name.strip()}
    rows[folder.group(1)] = (allowed, cells[3] == "yes")

sources = re.compile(r"\.(h|hpp|cpp)$|\.h\.in$")
include = re.compile(r'^\s*#\s*include\s+([<"])([^">]+)[">]')
breaches = []
for path in sorted(root.rglob("*")):
    relative = path.relative_to(root)
    top = relative.parts[0]
    if top.startswith(".") or top.startswith("build") or not path.is_file() or not sources.search(path.name):
        continue
    if len(relative.parts) == 1:
        breaches.append(f"{relative}: a source file at the root, in no folder")
        continue
    if top not in rows:
        breaches.append(f"{relative}: folder {top}/ has no row in README.md's layout table")
        continue
    allowed, qt = rows[top]
    for number, text in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        found = include.match(text)
        if not found:
            continue
        bracket, target = found.groups()
        if bracket == "<":
            if not qt and re.match(r"Q[A-Za-z]*(/|$)|q[a-z]+\.h$", target):
                breaches.append(f"{relative}:{number}: includes Qt ({target}), but {top}/ is standard C++")
            continue
        first = target.split("/")[0]
        if "/" not in target or first == top or "*" in allowed:
            continue
        if first in rows and first not in allowed:
            breaches.append(f"{relative}:{number}: includes {target}, but {top}/ may include only "
                            f"{', '.join(sorted(allowed)) or 'itself'}")
        elif first not in rows:
            breaches.append(f"{relative}:{number}: includes {target}, from no folder of the layout table")

for breach in breaches:
    print("check-layers:", breach, file=sys.stderr)
sys.exit(1 if breaches else 0)
