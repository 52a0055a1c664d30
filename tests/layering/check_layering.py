#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Checks the driver's sources against the layering in layering_rules.py.

Usage: check_layering.py SOURCE_ROOT [BOARD_DIR ...]
Reads every .h and .cpp file under the folders the table names, and those of every board
(the folders under SOURCE_ROOT/boards/ and each BOARD_DIR given), and reports, with the file
and line, each break of these rules:

- includes: a folder includes only from the folders the table allows it, and a board only
  the access layer and the services' hook declarations; a quoted include names a file of the
  driver that exists (looked for beside the including file first); an angled include is one of
  the freestanding C headers; the hardware seam's facade alone names its backend; only the
  folders the table lets read the board's settings include the header generated from them;
- raw operations: only the access layer's register functions use the seam's raw port and
  memory operations (IoRead8, MmioWrite32 and the others of the seam);
- the seam and a board: a board uses none of the seam's processor operations either
  (DisableInterrupts, CpuDeadLoop, ...) and includes neither the seam's facade nor a backend;
- inline assembly (asm, __asm__, __asm, asm volatile): only the image's backend of the seam
  (platform/x86/) writes it;
- CMOS ports: nothing outside the access layer (platform/) names the CMOS ports or the fields
  of bank 0's index port (CMOS_INDEX, CMOS_DATA, CMOS_EXT_INDEX, CMOS_EXT_DATA,
  CMOS_INDEX_NMI_MASK, CMOS_INDEX_MASK) or spells their addresses, 0x70 to 0x73.

The rules on operations, inline assembly and CMOS ports do not read what follows // on a line.
Exit status 1 when any rule is broken; the image build runs the check too (cmake/image.cmake).
"""

import os
import pathlib
import re
import sys
from collections.abc import Iterable, Iterator

from tests.layering.layering_rules import (ACCESS_LAYER_FOLDERS, ALLOWED, BOARD,
                                           BOARD_FILES, BOARD_FOLDERS, CMOS_PORT_ADDRESSES,
                                           CMOS_PORT_NAMES, GENERATED_INCLUDES, GENERATED_USERS,
                                           INLINE_ASSEMBLY, INLINE_ASSEMBLY_FOLDERS,
                                           RAW_REGISTER_OPERATIONS, RAW_REGISTER_USERS,
                                           SEAM_BACKEND_HEADER, SEAM_HEADERS,
                                           SEAM_PROCESSOR_OPERATIONS, SYSTEM_HEADERS)

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
RAW_OPERATION = re.compile(r"\b(" + "|".join(RAW_REGISTER_OPERATIONS) + r")\s*\(")
PROCESSOR_OPERATION = re.compile(r"\b(" + "|".join(SEAM_PROCESSOR_OPERATIONS) + r")\s*\(")
ASSEMBLY = re.compile(r"\b(" + "|".join(INLINE_ASSEMBLY) + r")\b")
THROUGH_ACCESS_LAYER = "reach the chipset through the access layer (platform/chipset_io.h)"
# A port's name, or its address as a hexadecimal literal (leading zeros and a suffix allowed).
CMOS_PORT_ADDRESS_LITERALS = [f"0[xX]0*{address:X}[uUlL]*" for address in CMOS_PORT_ADDRESSES]
CMOS_PORT = re.compile(r"\b(" + "|".join([*CMOS_PORT_NAMES, *CMOS_PORT_ADDRESS_LITERALS]) + r")\b")


def folder_of(path: str) -> str:
    return str(pathlib.PurePosixPath(path).parent)


def sources(root: pathlib.Path,
            boards: Iterable[str | pathlib.Path]) -> Iterator[tuple[str, pathlib.Path, str]]:
    """Yields (folder as the table knows it, file, path shown) for every file to check."""
    for folder in sorted(ALLOWED):
        for source in sorted((root / folder).glob("*")):
            if source.suffix in (".h", ".cpp"):
                yield folder, source, source.relative_to(root).as_posix()
    in_tree = sorted(path.resolve() for path in (root / "boards").glob("*") if path.is_dir())
    others = [pathlib.Path(path).resolve() for path in boards]
    for board in in_tree + [path for path in others if path not in in_tree]:
        for source in sorted(board.glob("*")):
            if source.suffix in (".h", ".cpp"):
                shown = (source.relative_to(root.resolve()).as_posix()
                         if source.is_relative_to(root.resolve()) else str(source))
                yield BOARD, source, shown


def include_violation(root: pathlib.Path, folder: str, source: pathlib.Path, relative: str,
                      kind: str, target: str) -> str | None:
    """What is wrong with one include, or None."""
    if kind == "<":
        return None if target in SYSTEM_HEADERS else f"<{target}> is not a freestanding header"
    if target in GENERATED_INCLUDES:
        return None if folder in GENERATED_USERS else f'{folder}/ may not include "{target}"'
    if folder == BOARD and (target in SEAM_HEADERS or
                            pathlib.PurePosixPath(target).name == SEAM_BACKEND_HEADER):
        return f'a board may not include "{target}", the hardware seam: {THROUGH_ACCESS_LAYER}'
    # A quoted include is looked for beside the including file first.
    if folder != BOARD and (source.parent / target).is_file():
        target = os.path.normpath(f"{folder}/{target}")
    target_folder = folder_of(target)
    if folder == BOARD:
        if target_folder not in BOARD_FOLDERS and target not in BOARD_FILES:
            return f'a board may not include "{target}"'
    elif target_folder not in ALLOWED:
        return f'"{target}" is outside the driver'
    elif target_folder not in ALLOWED[folder]:
        return f'{folder}/ may not include "{target}"'
    if not (root / target).is_file():
        return f'"{target}" does not exist'
    return None


def violations(root: pathlib.Path,
               boards: Iterable[str | pathlib.Path] = ()) -> Iterator[tuple[str, int, str]]:
    """Yields (file, line number, message) for every include the table does not allow, every
    raw register operation outside the access layer and every CMOS port named outside it."""
    for folder, source, relative in sources(root, boards):
        for number, line in enumerate(source.read_text().splitlines(), start=1):
            code = line.split("//")[0]
            raw = RAW_OPERATION.search(code)
            if raw is not None and relative not in RAW_REGISTER_USERS:
                yield relative, number, (f"{raw.group(1)} outside the register access: "
                                         "read and write the register's declaration")
            processor = PROCESSOR_OPERATION.search(code)
            if processor is not None and folder == BOARD:
                yield relative, number, (f"{processor.group(1)} in a board, an operation of the "
                                         f"hardware seam: {THROUGH_ACCESS_LAYER}")
            assembly = ASSEMBLY.search(code)
            if assembly is not None and folder not in INLINE_ASSEMBLY_FOLDERS:
                yield relative, number, (f"inline assembly ({assembly.group(1)}) outside the "
                                         f"hardware seam's backend: {THROUGH_ACCESS_LAYER}")
            port = CMOS_PORT.search(code)
            if port is not None and folder not in ACCESS_LAYER_FOLDERS:
                yield relative, number, (f"CMOS port {port.group(1)} outside the access layer: "
                                         "read and write the CMOS byte by its bank's index")
            match = INCLUDE.match(line)
            if match is not None:
                message = include_violation(root, folder, source, relative, *match.groups())
                if message is not None:
                    yield relative, number, message


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    found = list(violations(root, sys.argv[2:]))
    for relative, number, message in found:
        print(f"{relative}:{number}: {message}")
    if not found:
        print("the driver's includes, register accesses and CMOS ports follow the layering")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
