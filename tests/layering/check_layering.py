#!/usr/bin/env python3
"""Checks the driver's sources against the layering in layering_rules.py.

Usage: check_layering.py SOURCE_ROOT
Reads every .h and .cpp file under the folders the table names, and reports each include
that the table does not allow and each raw port or memory operation outside the access
layer's register functions, with the file and line. Exit status 1 when there is any.
"""

import os
import pathlib
import re
import sys

from layering_rules import (ALLOWED, BACKEND_INCLUDES, RAW_REGISTER_OPERATIONS,
                            RAW_REGISTER_USERS, SYSTEM_HEADERS)

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
RAW_OPERATION = re.compile(r"\b(" + "|".join(RAW_REGISTER_OPERATIONS) + r")\s*\(")


def folder_of(path: str) -> str:
    return str(pathlib.PurePosixPath(path).parent)


def violations(root: pathlib.Path):
    """Yields (file, line number, message) for every include the table does not allow."""
    for folder in sorted(ALLOWED):
        for source in sorted((root / folder).glob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            relative = source.relative_to(root).as_posix()
            for number, line in enumerate(source.read_text().splitlines(), start=1):
                raw = RAW_OPERATION.search(line.split("//")[0])
                if raw is not None and relative not in RAW_REGISTER_USERS:
                    yield relative, number, (f"{raw.group(1)} outside the register access: "
                                             "read and write the register's declaration")
                match = INCLUDE.match(line)
                if match is None:
                    continue
                kind, target = match.groups()
                if kind == "<":
                    if target not in SYSTEM_HEADERS:
                        yield relative, number, f"<{target}> is not a freestanding header"
                    continue
                if (relative, target) in BACKEND_INCLUDES:
                    continue
                # A quoted include is looked for beside the including file first.
                if (source.parent / target).is_file():
                    target = os.path.normpath(f"{folder}/{target}")
                target_folder = folder_of(target)
                if target_folder not in ALLOWED:
                    yield relative, number, f'"{target}" is outside the driver'
                elif target_folder not in ALLOWED[folder]:
                    yield relative, number, f'{folder}/ may not include "{target}"'
                elif not (root / target).is_file():
                    yield relative, number, f'"{target}" does not exist'


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    found = list(violations(root))
    for relative, number, message in found:
        print(f"{relative}:{number}: {message}")
    if not found:
        print("the driver's includes and register accesses follow the layering")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
