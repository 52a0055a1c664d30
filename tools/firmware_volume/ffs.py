# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Firmware files and their sections, as a firmware volume's file system lays them out:
writing them, and reading them back with every rule checked."""

import dataclasses
import struct
import uuid
from collections.abc import Sequence

# File types.
EFI_FV_FILETYPE_RAW = 0x01
EFI_FV_FILETYPE_FREEFORM = 0x02
EFI_FV_FILETYPE_DRIVER = 0x07
EFI_FV_FILETYPE_APPLICATION = 0x09
EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE = 0x0B
EFI_FV_FILETYPE_FFS_PAD = 0xF0

# File attributes.
FFS_ATTRIB_LARGE_FILE = 0x01
FFS_ATTRIB_CHECKSUM = 0x40

# File states, as the bits read with erase polarity 0; under erase polarity 1 they are stored
# inverted. A file in use has its header and data marked valid and nothing else.
EFI_FILE_HEADER_CONSTRUCTION = 0x01
EFI_FILE_HEADER_VALID = 0x02
EFI_FILE_DATA_VALID = 0x04
EFI_FILE_DELETED = 0x10
FILE_STATE_VALID = EFI_FILE_HEADER_CONSTRUCTION | EFI_FILE_HEADER_VALID | EFI_FILE_DATA_VALID

# The data checksum of a file without FFS_ATTRIB_CHECKSUM.
FFS_FIXED_CHECKSUM = 0xAA

FILE_HEADER_SIZE = 24
FILE_HEADER2_SIZE = 32
MAX_FILE_SIZE = 0xFFFFFF  # larger files need the extended header
FILE_ALIGNMENT = 8
SECTION_ALIGNMENT = 4

# Section types.
EFI_SECTION_GUID_DEFINED = 0x02
EFI_SECTION_PE32 = 0x10
EFI_SECTION_DXE_DEPEX = 0x13
EFI_SECTION_VERSION = 0x14
EFI_SECTION_USER_INTERFACE = 0x15
EFI_SECTION_FIRMWARE_VOLUME_IMAGE = 0x17
EFI_SECTION_RAW = 0x19

SECTION_HEADER_SIZE = 4
SECTION_HEADER2_SIZE = 8
GUID_DEFINED_FIELDS_SIZE = 16 + 4  # the definition's GUID, the data offset and attributes
EFI_GUIDED_SECTION_PROCESSING_REQUIRED = 0x01

# Dependency expression opcodes.
EFI_DEP_PUSH = 0x02
EFI_DEP_AND = 0x03
EFI_DEP_TRUE = 0x06
EFI_DEP_END = 0x08

PAD_FILE_NAME = uuid.UUID(bytes_le=b"\xff" * 16)


class FormatError(ValueError):
    """Bytes that break a rule of the firmware file system."""


def align(value: int, alignment: int) -> int:
    return (value + alignment - 1) & -alignment


def checksum8(data: bytes) -> int:
    """The byte that makes the 8-bit sum of data and itself zero."""
    return -sum(data) & 0xFF


def stored_state(state: int, erase_polarity: bool) -> int:
    return state ^ 0xFF if erase_polarity else state


# ---------------------------------------------------------------------------- sections

@dataclasses.dataclass
class Section:
    type: int
    body: bytes  # everything after the common header (for a GUID-defined section: its GUID,
    #              data offset, attributes and data)

    def encode(self) -> bytes:
        size = SECTION_HEADER_SIZE + len(self.body)
        if size < MAX_FILE_SIZE:  # a size field of all ones says the extended size follows
            return struct.pack("<I", size | self.type << 24) + self.body
        return struct.pack("<II", MAX_FILE_SIZE | self.type << 24,
                           SECTION_HEADER2_SIZE + len(self.body)) + self.body


def encode_sections(sections: Sequence[Section]) -> bytes:
    """Sections one after another, each starting on a 4-byte boundary of the file's data."""
    data = bytearray()
    for section in sections:
        data += b"\0" * (align(len(data), SECTION_ALIGNMENT) - len(data))
        data += section.encode()
    return bytes(data)


def decode_sections(data: bytes) -> list[Section]:
    sections = []
    offset = 0
    while offset < len(data):
        offset = align(offset, SECTION_ALIGNMENT)
        if offset + SECTION_HEADER_SIZE > len(data):
            raise FormatError(f"stray bytes after the last section at {offset:#x}")
        (word,) = struct.unpack_from("<I", data, offset)
        size, section_type = word & 0xFFFFFF, word >> 24
        header = SECTION_HEADER_SIZE
        if size == MAX_FILE_SIZE:
            if offset + SECTION_HEADER2_SIZE > len(data):
                raise FormatError(f"extended section header at {offset:#x} runs past its file")
            (size,) = struct.unpack_from("<I", data, offset + SECTION_HEADER_SIZE)
            header = SECTION_HEADER2_SIZE
        if size < header or offset + size > len(data):
            raise FormatError(f"section at {offset:#x} of size {size:#x} does not fit its "
                              f"file ({len(data):#x} bytes)")
        sections.append(Section(section_type, bytes(data[offset + header:offset + size])))
        offset += size
    return sections


def ucs2(text: str) -> bytes:
    return text.encode("utf-16-le") + b"\0\0"


def from_ucs2(body: bytes) -> str:
    if len(body) < 2 or len(body) % 2 or body[-2:] != b"\0\0":
        raise FormatError("a text section is not a NUL-terminated UCS-2 string")
    return body[:-2].decode("utf-16-le")


def pe32_section(image: bytes) -> Section:
    return Section(EFI_SECTION_PE32, bytes(image))


def user_interface_section(name: str) -> Section:
    return Section(EFI_SECTION_USER_INTERFACE, ucs2(name))


def version_section(build_number: int, text: str) -> Section:
    return Section(EFI_SECTION_VERSION, struct.pack("<H", build_number) + ucs2(text))


def depex_section(protocols: Sequence[uuid.UUID]) -> Section:
    """A DXE dependency expression that holds once every protocol in the list is installed
    (TRUE for an empty list)."""
    return Section(EFI_SECTION_DXE_DEPEX, dependency_expression(protocols))


def dependency_expression(protocols: Sequence[uuid.UUID]) -> bytes:
    if not protocols:
        return bytes([EFI_DEP_TRUE, EFI_DEP_END])
    code = bytearray()
    for index, protocol in enumerate(protocols):
        code += bytes([EFI_DEP_PUSH]) + protocol.bytes_le
        if index:
            code.append(EFI_DEP_AND)
    code.append(EFI_DEP_END)
    return bytes(code)


def depex_protocols(code: bytes) -> list[uuid.UUID]:
    """The protocols a dependency expression written by dependency_expression() asks for."""
    if code == bytes([EFI_DEP_TRUE, EFI_DEP_END]):
        return []
    protocols = []
    offset = 0
    while offset < len(code) and code[offset] != EFI_DEP_END:
        opcode = code[offset]
        if opcode == EFI_DEP_PUSH and offset + 17 <= len(code):
            protocols.append(uuid.UUID(bytes_le=bytes(code[offset + 1:offset + 17])))
            offset += 17
        elif opcode == EFI_DEP_AND and len(protocols) >= 2:
            offset += 1
        else:
            raise FormatError(f"dependency opcode {opcode:#x} at {offset} is not a PUSH/AND list")
    if offset != len(code) - 1:
        raise FormatError("the dependency expression does not end with END as its last byte")
    return protocols


def guid_defined_data_offset(body_size: int) -> int:
    """Where the data of a GUID-defined section starts, counted from the section's start as
    its data offset field counts it: after the extended common header in a large section."""
    large = SECTION_HEADER_SIZE + body_size >= MAX_FILE_SIZE
    return (SECTION_HEADER2_SIZE if large else SECTION_HEADER_SIZE) + GUID_DEFINED_FIELDS_SIZE


def guid_defined_section(guid: uuid.UUID, data: bytes,
                         attributes: int = EFI_GUIDED_SECTION_PROCESSING_REQUIRED) -> Section:
    data_offset = guid_defined_data_offset(GUID_DEFINED_FIELDS_SIZE + len(data))
    return Section(EFI_SECTION_GUID_DEFINED,
                   guid.bytes_le + struct.pack("<HH", data_offset, attributes) + bytes(data))


def guid_defined_parts(section: Section) -> tuple[uuid.UUID, int, bytes]:
    """(definition GUID, attributes, data) of a GUID-defined section whose data directly
    follows its header."""
    if section.type != EFI_SECTION_GUID_DEFINED or len(section.body) < GUID_DEFINED_FIELDS_SIZE:
        raise FormatError("not a GUID-defined section")
    guid = uuid.UUID(bytes_le=section.body[:16])
    data_offset, attributes = struct.unpack_from("<HH", section.body, 16)
    expected = guid_defined_data_offset(len(section.body))
    if data_offset != expected:
        raise FormatError(f"GUID-defined section data at {data_offset:#x}, expected "
                          f"{expected:#x}")
    return guid, attributes, section.body[GUID_DEFINED_FIELDS_SIZE:]


# ---------------------------------------------------------------------------- files

@dataclasses.dataclass
class FirmwareFile:
    name: uuid.UUID
    type: int
    data: bytes  # the sections (or the raw contents of a pad or raw file)
    attributes: int = 0  # with FFS_ATTRIB_LARGE_FILE, the extended header whatever the size

    def encode(self, erase_polarity: bool = True) -> bytes:
        large = (bool(self.attributes & FFS_ATTRIB_LARGE_FILE) or
                 FILE_HEADER_SIZE + len(self.data) > MAX_FILE_SIZE)
        header_size = FILE_HEADER2_SIZE if large else FILE_HEADER_SIZE
        attributes = self.attributes | (FFS_ATTRIB_LARGE_FILE if large else 0)
        size = header_size + len(self.data)
        header = bytearray(self.name.bytes_le + bytes([0, 0, self.type, attributes]))
        header += (0).to_bytes(3, "little") if large else size.to_bytes(3, "little")
        header.append(0)
        if large:
            header += struct.pack("<Q", size)
        header[0x10] = checksum8(header)  # counted with the file checksum and state at zero
        header[0x11] = (checksum8(self.data) if attributes & FFS_ATTRIB_CHECKSUM
                        else FFS_FIXED_CHECKSUM)
        header[0x17] = stored_state(FILE_STATE_VALID, erase_polarity)
        return bytes(header) + bytes(self.data)

    def sections(self) -> list[Section]:
        return decode_sections(self.data)


def pad_file(size: int, erase_polarity: bool = True) -> FirmwareFile:
    """A pad file that fills exactly `size` bytes, its data erased."""
    if size < FILE_HEADER_SIZE:
        raise FormatError(f"no pad file of {size:#x} bytes")
    large = size > MAX_FILE_SIZE
    header = FILE_HEADER2_SIZE if large else FILE_HEADER_SIZE
    fill = b"\xff" if erase_polarity else b"\0"
    return FirmwareFile(PAD_FILE_NAME, EFI_FV_FILETYPE_FFS_PAD, fill * (size - header),
                        FFS_ATTRIB_LARGE_FILE if large else 0)


def decode_file(data: bytes, offset: int,
                erase_polarity: bool = True) -> tuple[FirmwareFile, int]:
    """The file whose header starts at `offset`, and its size in bytes (without alignment)."""
    if offset + FILE_HEADER_SIZE > len(data):
        raise FormatError(f"file header at {offset:#x} runs past the volume")
    header = bytearray(data[offset:offset + FILE_HEADER_SIZE])
    name = uuid.UUID(bytes_le=bytes(header[:16]))
    file_type, attributes = header[0x12], header[0x13]
    size = int.from_bytes(header[0x14:0x17], "little")
    header_size = FILE_HEADER_SIZE
    if attributes & FFS_ATTRIB_LARGE_FILE:
        if offset + FILE_HEADER2_SIZE > len(data):
            raise FormatError(f"large file header at {offset:#x} runs past the volume")
        header = bytearray(data[offset:offset + FILE_HEADER2_SIZE])
        (size,) = struct.unpack_from("<Q", header, FILE_HEADER_SIZE)
        header_size = FILE_HEADER2_SIZE
    # The header's checksum comes first: a size is worth nothing in a header that is not one.
    file_checksum, stored = header[0x11], header[0x17]
    header[0x11] = header[0x17] = 0
    if sum(header) & 0xFF:
        raise FormatError(f"file {name} at {offset:#x}: header checksum wrong")
    if size < header_size or offset + size > len(data):
        raise FormatError(f"file {name} at {offset:#x} of size {size:#x} does not fit")
    state = stored_state(stored, erase_polarity)
    if state != FILE_STATE_VALID:
        raise FormatError(f"file {name} at {offset:#x} has state {state:#x}, not in use")
    body = bytes(data[offset + header_size:offset + size])
    expected = checksum8(body) if attributes & FFS_ATTRIB_CHECKSUM else FFS_FIXED_CHECKSUM
    if file_checksum != expected:
        raise FormatError(f"file {name} at {offset:#x}: data checksum {file_checksum:#x}, "
                          f"expected {expected:#x}")
    return FirmwareFile(name, file_type, body, attributes), size
