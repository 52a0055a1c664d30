# SPDX-License-Identifier: BSD-2-Clause-Patent
"""A PE32+ image's sections and data directories, as a loader reads them from the file."""

import dataclasses
import struct

IMAGE_SCN_MEM_EXECUTE = 0x20000000
# Data directories, by their index in the optional header.
DEBUG_DIRECTORY = 6

# Where the PE32+ optional header keeps its data directories.
_DATA_DIRECTORIES = 112
# The size of an entry of the COFF symbol table.
_SYMBOL_SIZE = 18


@dataclasses.dataclass(frozen=True)
class Section:
    name: str
    rva: int
    virtual_size: int
    characteristics: int
    data: bytes  # what the file holds of it, at most its virtual size

    @property
    def executable(self) -> bool:
        return bool(self.characteristics & IMAGE_SCN_MEM_EXECUTE)


def _headers(image: bytes) -> tuple[int, int, int]:
    """The offsets of the COFF header and the optional header, and the optional header's size."""
    (pe,) = struct.unpack_from("<I", image, 0x3C)
    (optional_size,) = struct.unpack_from("<H", image, pe + 20)
    return pe + 4, pe + 24, optional_size


def sections(image: bytes) -> list[Section]:
    """The image's sections in the order of its section table."""
    coff, optional, optional_size = _headers(image)
    count, _, symbol_table, symbol_count = struct.unpack_from("<HIII", image, coff + 2)
    # A name longer than eight characters is "/" and its offset in the string table, which
    # follows the symbol table.
    strings = symbol_table + _SYMBOL_SIZE * symbol_count
    found = []
    for index in range(count):
        at = optional + optional_size + 40 * index
        name, vsize, rva, raw_size, raw = struct.unpack_from("<8sIIII", image, at)
        (characteristics,) = struct.unpack_from("<I", image, at + 36)
        name = name.rstrip(b"\0")
        if name.startswith(b"/"):
            start = strings + int(name[1:])
            name = image[start:image.index(b"\0", start)]
        found.append(Section(name.decode(), rva, vsize, characteristics,
                             image[raw:raw + min(raw_size, vsize)]))
    return found


def data_directory(image: bytes, index: int) -> tuple[int, int]:
    """The RVA and size of a data directory: (0, 0) where the image has none."""
    _, optional, _ = _headers(image)
    (count,) = struct.unpack_from("<I", image, optional + _DATA_DIRECTORIES - 4)
    if index >= count:
        return 0, 0
    rva, size = struct.unpack_from("<II", image, optional + _DATA_DIRECTORIES + 8 * index)
    return rva, size


def image_base(image: bytes) -> int:
    """The address the image is linked for: its sections' addresses are this plus their RVAs."""
    _, optional, _ = _headers(image)
    (base,) = struct.unpack_from("<Q", image, optional + 24)
    return int(base)
