#!/usr/bin/env python3
"""Fails, naming the file, the line, the two folders and the rule, when an
include goes against the floors of the code base.

The floors are written in one place: the "may use" table of README.md's
Layout section, lowest floor first. A row names one folder, or several that
share a floor and may use each other; its "may use" cell names rows above
it, and a folder may include its own headers, those of the folders it may
use and, through them, of everything they may use. "everything" lets a
folder use every other. A row covers its folder and the subfolders without a
row of their own; a folder whose subfolders have rows (a folder split into
rooms) covers only its own files and its tests/, so that every room is named.

Tests in <folder>/tests/ (and a test kit, a folder named testkit/) may use
what their folder may use, testing/, the folders of the row's third cell
("its tests may also use") and the tests/ helpers of every folder they may
use; the tests of a folder split into rooms may use its rooms. Besides
tests, only the folders that may use everything include tests/ helpers.

What still goes against the floors stands in testing/floor_exceptions.txt,
one include a line, "from-file -> included-header  # reason", grouped by
the pair of folders. The list may only shrink: a listed include that no
longer occurs, or that the floors now allow, fails too, and so does a line
without its reason.

Usage: check_floors.py <repository root>
       check_floors.py --write-exceptions <repository root>
           rewrites the exception list from the includes found: reasons of
           the lines that stay are kept, new lines read "TODO reason" (which
           the check refuses until a reason replaces it), stale lines go.
"""

import os
import re
import sys
from collections import defaultdict

EXCEPTIONS = os.path.join("testing", "floor_exceptions.txt")
TODO = "TODO reason"
SOURCE_SUFFIXES = (".h", ".cpp", ".h.in", ".c")
SKIPPED = {".git", "build", "corpus"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
TEST_FOLDERS = {"tests", "testkit"}
FOLDER_NAME = re.compile(r"`([A-Za-z0-9_.-]+(?:/[A-Za-z0-9_.-]+)*)/`")


class LayoutError(Exception):
    pass


class Floors:
    """The rows of the README's "may use" table and what each may use."""

    def __init__(self, rows):
        # rows: (folders, named uses or None for everything, test extras)
        self.row_of = {}
        for index, (folders, _, _) in enumerate(rows):
            for folder in folders:
                if folder in self.row_of:
                    raise LayoutError(f"`{folder}/` has two rows")
                self.row_of[folder] = index
        everything = set(self.row_of)
        self.uses, self.named, self.everything = [], [], set()
        for index, (folders, named, extras) in enumerate(rows):
            for name in (named or []) + extras:
                if name not in self.row_of:
                    raise LayoutError(f"the row of `{folders[0]}/` names `{name}/`, which has no row")
            for name in named or []:
                if self.row_of[name] >= index and name not in folders:
                    raise LayoutError(f"the row of `{folders[0]}/` names `{name}/`, which stands "
                                      f"below it in the table: a row may name only rows above it")
            if named is None:
                uses = set(everything)
                self.everything |= set(folders)
            else:
                uses = set(folders)
                for name in named:
                    uses |= self.uses[self.row_of[name]]
            self.uses.append(uses)
            self.named.append(["everything"] if named is None else named)
        # Tests stand on no floor of their own: their extra folders may be any row.
        self.test_uses, self.test_named = [], []
        for index, (_, _, extras) in enumerate(rows):
            uses = self.uses[index] | {"testing"}
            for name in extras:
                uses |= self.uses[self.row_of[name]]
            self.test_uses.append(uses)
            self.test_named.append(self.named[index] + ["testing"] + extras)
        self.split = {f for f in self.row_of if any(g.startswith(f + "/") for g in self.row_of)}
        for folder in self.split:
            index = self.row_of[folder]
            for room, room_index in self.row_of.items():
                if room.startswith(folder + "/"):
                    self.test_uses[index] |= self.uses[room_index]
                    self.test_named[index].append(room)

    def folder_of(self, directory):
        """The row folder that covers a directory, whether it is test code,
        and None for a directory that no row covers."""
        parts = directory.split("/")
        tests = bool(TEST_FOLDERS & set(parts))
        if "tests" in parts:
            parts = parts[: parts.index("tests")]
        for length in range(len(parts), 0, -1):
            folder = "/".join(parts[:length])
            if folder in self.row_of:
                if length < len(parts) and folder in self.split:
                    return None, tests
                return folder, tests
        return None, tests

    def may_use(self, folder, tests):
        index = self.row_of[folder]
        return self.test_uses[index] if tests else self.uses[index]

    def rule(self, folder, tests):
        """The README's words for what a folder (or its tests) may use."""
        named = (self.test_named if tests else self.named)[self.row_of[folder]]
        if named == ["everything"]:
            return f"{folder} may use everything"
        if not named:
            return f"{folder} may use no other folder"
        return f"{folder}{' tests' if tests else ''} may use {', '.join(named)}, each with what it may use"


def read_floors(root):
    path = os.path.join(root, "README.md")
    with open(path, encoding="utf-8") as readme:
        lines = readme.read().splitlines()
    try:
        start = lines.index("## Layout")
    except ValueError:
        raise LayoutError("there is no section \"## Layout\"")
    rows = []
    in_table = False
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")] if line.startswith("|") else []
        if not in_table:
            in_table = len(cells) >= 2 and cells[0] == "folder" and cells[1] == "may use"
            continue
        if not cells:
            break
        if set(cells[0]) <= {"-"}:
            continue
        folders = FOLDER_NAME.findall(cells[0])
        if not folders:
            raise LayoutError(f"the row \"{line}\" names no folder")
        named = None if cells[1] == "everything" else FOLDER_NAME.findall(cells[1])
        extras = FOLDER_NAME.findall(cells[2]) if len(cells) > 2 else []
        rows.append((folders, named, extras))
    if not rows:
        raise LayoutError("no table has the columns \"folder | may use\"")
    return Floors(rows)


def sources(root):
    for directory, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED and not d.startswith("."))
        relative = os.path.relpath(directory, root).replace(os.sep, "/")
        if relative == ".":
            continue
        for name in sorted(f for f in files if f.endswith(SOURCE_SUFFIXES)):
            yield relative, f"{relative}/{name}"


def violations(root, floors):
    """Yields (file, line number, target, from folder, to folder, message)."""
    unfloored = set()
    for directory, path in sources(root):
        folder, tests = floors.folder_of(directory)
        if folder is None:
            if directory not in unfloored:
                unfloored.add(directory)
                yield (path, 0, None, None, None,
                       f"{directory}/: no row of README.md's Layout table covers this folder; give it one")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                if "/" not in target:
                    yield (path, number, target, None, None,
                           f"\"{target}\" does not name its path from the repository root")
                    continue
                used, helper = floors.folder_of(os.path.dirname(target))
                if used is None:
                    yield (path, number, target, None, None,
                           f"\"{target}\" lies in no folder of README.md's Layout table")
                    continue
                kind = "tests" if tests else "code"
                if helper and not tests and folder not in floors.everything:
                    yield (path, number, target, folder, used,
                           f"{folder} ({kind}) includes the test helper \"{target}\" of {used}: "
                           f"only tests include tests/ helpers")
                    continue
                if used in floors.may_use(folder, tests):
                    continue
                if folder in floors.may_use(used, False):
                    how = f"{used} stands above {folder} (it may use {folder}, not the other way round)"
                else:
                    how = f"{folder} and {used} stand side by side, and neither may reach into the other"
                yield (path, number, target, folder, used,
                       f"{folder} ({kind}) may not include \"{target}\": {how}"
                       f"; by README.md's Layout table, {floors.rule(folder, tests)}")


def read_exceptions(root):
    """{(file, header): reason} and the problems of the list itself."""
    entries, problems = {}, []
    path = os.path.join(root, EXCEPTIONS)
    if not os.path.exists(path):
        return entries, problems
    with open(path, encoding="utf-8") as listing:
        for number, line in enumerate(listing, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            include, _, reason = text.partition("#")
            source, arrow, header = include.partition("->")
            reason = reason.strip()
            if not arrow or not source.strip() or not header.strip():
                problems.append(f"{EXCEPTIONS}:{number}: not \"from-file -> included-header  # reason\"")
                continue
            key = (source.strip(), header.strip())
            if key in entries:
                problems.append(f"{EXCEPTIONS}:{number}: {key[0]} -> {key[1]} is listed twice")
            if not reason or reason == TODO:
                problems.append(f"{EXCEPTIONS}:{number}: {key[0]} -> {key[1]} has no reason; "
                                f"say why it reaches past its floor")
            entries[key] = reason
    return entries, problems


def write_exceptions(root, found, kept):
    groups = defaultdict(list)
    for (source, header), (folder, used) in found.items():
        groups[(folder, used)].append((source, header))
    lines = [
        "# Includes that still go against the floors of README.md's Layout table.",
        "# One include a line: from-file -> included-header  # why it reaches past its floor.",
        "# The list may only shrink; testing/check_floors.py fails on a line that no longer",
        "# applies. Regenerate with: python3 testing/check_floors.py --write-exceptions .",
    ]
    for folder, used in sorted(groups):
        lines += ["", f"## {folder} -> {used}"]
        for source, header in sorted(groups[(folder, used)]):
            lines.append(f"{source} -> {header}  # {kept.get((source, header)) or TODO}")
    with open(os.path.join(root, EXCEPTIONS), "w", encoding="utf-8") as listing:
        listing.write("\n".join(lines) + "\n")


def main(arguments):
    rewrite = arguments[:1] == ["--write-exceptions"]
    if rewrite:
        arguments = arguments[1:]
    if len(arguments) != 1:
        sys.exit(__doc__)
    root = arguments[0]
    try:
        floors = read_floors(root)
    except LayoutError as error:
        print(f"README.md, Layout: {error}")
        return 1
    listed, problems = read_exceptions(root)
    found = {}
    for path, number, target, folder, used, message in violations(root, floors):
        if folder is not None and (rewrite or (path, target) in listed):
            found[(path, target)] = (folder, used)
            continue
        problems.append(f"{path}:{number}: {message}" if number else message)
    if rewrite:
        write_exceptions(root, found, listed)
        problems = [p for p in problems if not p.startswith(EXCEPTIONS)]
    else:
        for source, header in sorted(set(listed) - set(found)):
            problems.append(f"{EXCEPTIONS}: {source} -> {header} no longer goes against the floors; "
                            f"remove its line (the list may only shrink)")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
