"""The kernel's view of the firmware's Memory Attributes Table (printed with efi=debug),
judged for the driver's image: its code pages read-only and executable, every other page of
it (headers, constants, data, relocations) not executable.

The image is found by its code: the loaded .text is the image file's, byte for byte (the
driver's relocations all lie in its data), at the one page-aligned place in the guest's
memory where it occurs."""

import re
import struct

# (start, end inclusive, attribute words) of one entry of the table.
Entry = tuple[int, int, set[str]]

PAGE = 0x1000
IMAGE_SCN_MEM_EXECUTE = 0x20000000
ENTRY = re.compile(r"efi: memattr:\s+0x([0-9a-f]+)-0x([0-9a-f]+) \[([^\]]*)\]")


def table(console: str) -> list[Entry]:
    """(start, end inclusive, attribute words) of each table entry the kernel printed."""
    entries = []
    for start, end, fields in ENTRY.findall(console):
        words = {word.strip() for word in fields.split("|")[1:]}
        entries.append((int(start, 16), int(end, 16), words))
    return entries


def sections(image: bytes) -> list[tuple[int, int, int, bytes]]:
    """(RVA, virtual size, characteristics, raw data) of each section of a PE image."""
    (pe,) = struct.unpack_from("<I", image, 0x3C)
    (count,) = struct.unpack_from("<H", image, pe + 6)
    (optional_size,) = struct.unpack_from("<H", image, pe + 20)
    found = []
    for index in range(count):
        at = pe + 24 + optional_size + 40 * index
        vsize, rva, raw_size, raw = struct.unpack_from("<IIII", image, at + 8)
        (characteristics,) = struct.unpack_from("<I", image, at + 36)
        found.append((rva, vsize, characteristics, image[raw:raw + min(raw_size, vsize)]))
    return found


def find_image_base(memory: bytes, image: bytes) -> int | None:
    """The physical address the image was loaded at, or None unless exactly one page-aligned
    copy of its code is in memory."""
    rva, _, _, code = next(s for s in sections(image) if s[2] & IMAGE_SCN_MEM_EXECUTE)
    places = []
    at = memory.find(code)
    while at >= 0:
        if at % PAGE == 0:
            places.append(at - rva)
        at = memory.find(code, at + 1)
    return places[0] if len(places) == 1 else None


def judge(entries: list[Entry], base: int, image: bytes) -> list[str]:
    """What is wrong with the table for the image loaded at `base`; empty when nothing is."""
    regions = [(0, PAGE, False, "headers")]
    regions += [(rva, vsize, bool(characteristics & IMAGE_SCN_MEM_EXECUTE), f"section at {rva:#x}")
                for rva, vsize, characteristics, _ in sections(image)]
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
