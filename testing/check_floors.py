#!/usr/bin/env python3
"""Fails, naming the file and line, when a folder includes a header of a
higher floor: platform <- qtplatform <- KroShare <- model <- protocol <- server <- programs.

Inside server/ the rooms (engine, controllers, alarms, jobs, calls, ...) use
each other freely. Tests in <folder>/tests/ may use what their folder may use
and the shared fixtures in testing/.

Usage: check_floors.py <repository root>
"""

import os
import re
import sys

# Each library folder and the folders whose headers it may include.
FLOORS = ["platform", "qtplatform", "KroShare", "model", "protocol", "server"]
MAY_USE = {name: set(FLOORS[: i + 1]) for i, name in enumerate(FLOORS)}
MAY_USE["testing"] = {"platform", "KroShare", "model", "testing"}
# What several programs share stands below them all, on the model.
MAY_USE["services"] = {"platform", "KroShare", "model", "services"}

# Programs and their tools stand above every floor.
PROGRAMS = {
    "reports", "reportserver", "client", "emaildispatcher", "importexport",
    "adminutility", "tools", "legacyconnect", "deploy", "bench", "fuzz",
}

SOURCE_SUFFIXES = (".h", ".cpp", ".h.in", ".c")
SKIPPED = {".git", "build", "corpus"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def allowed(folder, tests):
    if folder in PROGRAMS:
        return None  # anything
    uses = set(MAY_USE[folder])
    if tests:
        uses.add("testing")
    return uses


def main(root):
    problems = []
    for directory, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED)
        relative = os.path.relpath(directory, root)
        if relative == ".":
            continue
        parts = relative.split(os.sep)
        folder = parts[0]
        if folder.startswith("."):
            subfolders[:] = []
            continue
        sources = sorted(f for f in files if f.endswith(SOURCE_SUFFIXES))
        if not sources:
            continue
        if folder not in MAY_USE and folder not in PROGRAMS:
            problems.append(f"{relative}: the folder has no floor; give it one in {__file__}")
            continue
        uses = allowed(folder, "tests" in parts)
        for name in sources:
            path = os.path.join(relative, name)
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    if "/" not in target:
                        problems.append(f"{path}:{number}: \"{target}\" does not name its path from the repository root")
                        continue
                    used = target.split("/")[0]
                    if uses is not None and used not in uses:
                        problems.append(f"{path}:{number}: {folder} may not include \"{target}\" "
                                        f"({folder} may use {', '.join(sorted(uses))})")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
