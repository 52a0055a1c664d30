#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Checks the image's symbol file (check_symbol_file.py IMAGE SYMBOL_FILE --path DIR...): it holds
the image's code and data at the image's addresses, so that what gdb reads of it describes the
image as the firmware loads it; it carries DWARF debug information; and no directory of the
build (the tree, the build directory) is named in it.

The symbol file is linked with debug information, which adds a CodeView entry to the image's
debug directory: the directory's bytes are the one place where the two may differ."""

import argparse
import sys
from pathlib import Path

from tools.pe_image import DEBUG_DIRECTORY, Section, data_directory, sections

# What gdb reads for names, source lines and variables.
DWARF_SECTIONS = (".debug_info", ".debug_abbrev", ".debug_line")


def masked(section: Section, start: int, size: int) -> bytes:
    """The section's bytes, with the `size` bytes from RVA `start` set to zero."""
    begin = min(max(start - section.rva, 0), len(section.data))
    end = min(max(start + size - section.rva, 0), len(section.data))
    return section.data[:begin] + bytes(end - begin) + section.data[end:]


def check(image: bytes, symbols: bytes, paths: list[Path]) -> list[tuple[bool, str]]:
    debug_rva, debug_size = data_directory(image, DEBUG_DIRECTORY)
    by_rva = {section.rva: section for section in sections(symbols)}
    expect = []
    for ours in sections(image):
        what = f"{ours.name} ({'code' if ours.executable else 'data'}, RVA {ours.rva:#x})"
        theirs = by_rva.get(ours.rva)
        placed = (theirs is not None and theirs.characteristics == ours.characteristics and
                  theirs.virtual_size >= ours.virtual_size)
        expect.append((placed, f"{what}: at the same place in the symbol file"))
        if placed and theirs is not None:
            same = (masked(ours, debug_rva, debug_size) ==
                    masked(theirs, debug_rva, debug_size)[:len(ours.data)])
            expect.append((same, f"{what}: the same {len(ours.data)} bytes"))
    names = {section.name for section in sections(symbols)}
    for name in DWARF_SECTIONS:
        expect.append((name in names, f"{name} present"))
    for path in paths:
        expect.append((str(path).encode() not in symbols, f"{path} not named"))
    return expect


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("image", type=Path)
    parser.add_argument("symbol_file", type=Path)
    parser.add_argument("--path", type=Path, action="append", default=[],
                        help="a directory of the build that the symbol file must not name")
    args = parser.parse_args()
    failures = 0
    for ok, what in check(args.image.read_bytes(), args.symbol_file.read_bytes(), args.path):
        print(("ok   " if ok else "FAIL ") + what)
        failures += not ok
    print(f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
