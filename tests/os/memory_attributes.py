# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The kernel's view of the firmware's Memory Attributes Table (printed with efi=debug),
judged for the driver's image: its code pages read-only and executable, every other page of
it (headers, constants, data, relocations) not executable.

The image is found by its code: the loaded .text is the image file's, byte for byte (the
driver's relocations all lie in its data), at the one page-aligned place in the guest's
memory where it occurs."""

import re

from tools.pe_image import sections

# (start, end inclusive, attribute words) of one entry of the table.
Entry = tuple[int, int, set[str]]

PAGE = 0x1000
ENTRY = re.compile(r"efi: memattr:\s+0x([0-9a-f]+)-0x([0-9a-f]+) \[([^\]]*)\]")


def table(console: str) -> list[Entry]:
    """(start, end inclusive, attribute words) of each table entry the kernel printed."""
    entries = []
    for start, end, fields in ENTRY.findall(console):
        words = {word.strip() for word in fields.split("|")[1:]}
        entries.append((int(start, 16), int(end, 16), words))
    return entries


def find_image_base(memory: bytes, image: bytes) -> int | None:
    """The physical address the image was loaded at, or None unless exactly one page-aligned
    copy of its code is in memory."""
    code = next(s for s in sections(image) if s.executable)
    places = []
    at = memory.find(code.data)
    while at >= 0:
        if at % PAGE == 0:
            places.append(at - code.rva)
        at = memory.find(code.data, at + 1)
    return places[0] if len(places) == 1 else None


def judge(entries: list[Entry], base: int, image: bytes) -> list[str]:
    """What is wrong with the table for the image loaded at `base`; empty when nothing is."""
    regions = [(0, PAGE, False, "headers")]
    regions += [(s.rva, s.virtual_size, s.executable, f"section at {s.rva:#x}")
                for s in sections(image)]
    faults = []
    for rva, size, code, what in regions:
        for page in range(base + rva, base + rva + size, PAGE):
            covering = [words for start, end, words in entries if start <= page <= end]
            if len(covering) != 1:
                faults.append(f"{what}: page {page:#x} in {len(covering)} entries")
            elif code and ("XP" in covering[0] or "RO" not in covering[0]):
                faults.append(f"{what}: code page {page:#x} is {sorted(covering[0])}")
            elif not code and "XP" not in covering[0]:
                faults.append(f"{what}: page {page:#x} is executable")
    return faults
