# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The LZMA GUID-defined section: the section a platform's flash holds its compressed volumes
in, read and written with Python's lzma module in the "alone" format."""

import lzma
import struct
import uuid

from tools.firmware_volume.ffs import (FormatError, Section, guid_defined_parts,
                                       guid_defined_section)

LZMA_SECTION_GUID = uuid.UUID("EE4E5898-3914-4259-9D6E-DC7BD79403CF")

# The firmware's decoder reads the classic properties: literal context 3, literal position 0,
# position bits 2, a 16 MiB dictionary.
FILTERS = [{"id": lzma.FILTER_LZMA1, "lc": 3, "lp": 0, "pb": 2, "dict_size": 1 << 24}]
PROPERTIES_SIZE = 5
SIZE_FIELD = slice(PROPERTIES_SIZE, PROPERTIES_SIZE + 8)
UNKNOWN_SIZE = b"\xff" * 8


def compress(data: bytes) -> Section:
    """An LZMA section holding `data`. The stream's size field carries the real size: the
    firmware sizes its output buffer from it and does not accept "unknown"."""
    stream = bytearray(lzma.compress(bytes(data), format=lzma.FORMAT_ALONE, filters=FILTERS))
    stream[SIZE_FIELD] = struct.pack("<Q", len(data))
    return guid_defined_section(LZMA_SECTION_GUID, stream)


def decompress(section: Section) -> bytes:
    guid, _, stream = guid_defined_parts(section)
    if guid != LZMA_SECTION_GUID:
        raise FormatError(f"section defined by {guid}, not the LZMA section")
    if len(stream) < SIZE_FIELD.stop:
        raise FormatError(f"an LZMA stream of {len(stream)} bytes has no header")
    if stream[SIZE_FIELD] == UNKNOWN_SIZE:
        raise FormatError("the LZMA stream does not state its size")
    (size,) = struct.unpack("<Q", stream[SIZE_FIELD])
    try:
        data = lzma.decompress(stream, format=lzma.FORMAT_ALONE)
    except lzma.LZMAError as error:
        raise FormatError(f"the LZMA stream does not decode: {error}") from error
    if len(data) != size:
        raise FormatError(f"the LZMA stream gives {len(data):#x} bytes, it states {size:#x}")
    return data
