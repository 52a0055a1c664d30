# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Firmware volumes: the header and the files of a volume, read with every rule checked, and
rebuilt with files replaced by pad files or added in the free space, so that no other file
moves."""

import dataclasses
import struct
import uuid

from tools.firmware_volume.ffs import (EFI_FV_FILETYPE_FFS_PAD, FILE_ALIGNMENT, FILE_HEADER_SIZE,
                                       PAD_FILE_NAME, FirmwareFile, FormatError, align,
                                       decode_file, pad_file)

BLOCK_SIZE = 0x1000
# Read, write and lock capabilities and status, sticky write, memory-mapped, erase polarity 1,
# the volume aligned on 16 bytes (alignment field 4): the attributes of a plain volume in flash.
NEW_VOLUME_ATTRIBUTES = 0x0004FEFF

FV_SIGNATURE = b"_FVH"
EFI_FVB2_ERASE_POLARITY = 0x800
# The firmware file systems whose files this module reads (the second and the third, which
# adds files above 16 MiB).
EFI_FIRMWARE_FILE_SYSTEM2_GUID = uuid.UUID("8C8CE578-8A3D-4F1C-9935-896185C32DD3")
EFI_FIRMWARE_FILE_SYSTEM3_GUID = uuid.UUID("5473C07A-3DCB-4DCA-BD6F-1E9689E7349A")
FILE_SYSTEMS = (EFI_FIRMWARE_FILE_SYSTEM2_GUID, EFI_FIRMWARE_FILE_SYSTEM3_GUID)
FV_HEADER_MIN = 0x48  # the fixed header with a one-entry block map and its terminator
FV_REVISION = 2
EXT_HEADER_SIZE = 20  # the volume's name and the extension header's size


def checksum16(data: bytes) -> int:
    words: tuple[int, ...] = struct.unpack(f"<{len(data) // 2}H", data)
    return sum(words) & 0xFFFF


@dataclasses.dataclass
class PlacedFile:
    offset: int
    size: int  # header and data, without the alignment gap after it
    file: FirmwareFile


class FirmwareVolume:
    def __init__(self, header: bytes, length: int, erase_polarity: bool, files: list[PlacedFile],
                 name: uuid.UUID | None = None) -> None:
        self.header = header
        self.length = length
        self.erase_polarity = erase_polarity
        self.files = files
        self.name = name  # from the extension header, None without one

    @classmethod
    def create(cls, length: int, name: uuid.UUID) -> "FirmwareVolume":
        """An empty volume of the second firmware file system, erase polarity 1, whose
        extension header (its name) sits in a pad file at its start."""
        header = bytearray(FV_HEADER_MIN)
        header[0x10:0x20] = EFI_FIRMWARE_FILE_SYSTEM2_GUID.bytes_le
        ext_offset = FV_HEADER_MIN + FILE_HEADER_SIZE
        struct.pack_into("<Q4sIHHHBBIIII", header, 0x20, length, FV_SIGNATURE,
                         NEW_VOLUME_ATTRIBUTES, FV_HEADER_MIN, 0, ext_offset, 0, FV_REVISION,
                         length // BLOCK_SIZE, BLOCK_SIZE, 0, 0)
        struct.pack_into("<H", header, 0x32, -checksum16(header) & 0xFFFF)
        extension = name.bytes_le + struct.pack("<I", EXT_HEADER_SIZE)
        ext_file = FirmwareFile(PAD_FILE_NAME, EFI_FV_FILETYPE_FFS_PAD, extension)
        volume = cls(bytes(header), length, True, [], name)
        volume.append(ext_file)
        return volume

    @classmethod
    def decode(cls, data: bytes) -> "FirmwareVolume":
        data = bytes(data)
        if len(data) < FV_HEADER_MIN or data[0x28:0x2C] != FV_SIGNATURE:
            raise FormatError("no firmware volume header")
        file_system = uuid.UUID(bytes_le=data[0x10:0x20])
        (length,) = struct.unpack_from("<Q", data, 0x20)
        attributes, header_length, _, ext_offset, _, revision = struct.unpack_from(
            "<IHHHBB", data, 0x2C)
        if file_system not in FILE_SYSTEMS:
            raise FormatError(f"volume file system {file_system} is not a firmware file system")
        if length != len(data):
            raise FormatError(f"volume length {length:#x}, but {len(data):#x} bytes given")
        if header_length < FV_HEADER_MIN or header_length % 2 or header_length > length:
            raise FormatError(f"volume header length {header_length:#x}")
        if checksum16(data[:header_length]):
            raise FormatError("volume header checksum wrong")
        if revision != FV_REVISION:
            raise FormatError(f"volume revision {revision}")
        erase_polarity = bool(attributes & EFI_FVB2_ERASE_POLARITY)
        erased = b"\xff" if erase_polarity else b"\0"
        files = []
        offset = align(header_length, FILE_ALIGNMENT)
        while offset + FILE_HEADER_SIZE <= length:
            if data[offset:offset + FILE_HEADER_SIZE] == erased * FILE_HEADER_SIZE:
                break  # the free space begins
            file, size = decode_file(data, offset, erase_polarity)
            files.append(PlacedFile(offset, size, file))
            offset = align(offset + size, FILE_ALIGNMENT)
        end = min(offset, length)
        if data[end:] != erased * (length - end):
            raise FormatError(f"the free space from {end:#x} is not erased")
        name = None
        if ext_offset:
            if ext_offset + EXT_HEADER_SIZE > length:
                raise FormatError(f"volume extension header at {ext_offset:#x} overruns it")
            name = uuid.UUID(bytes_le=data[ext_offset:ext_offset + 16])
        return cls(data[:header_length], length, erase_polarity, files, name)

    def find(self, name: uuid.UUID) -> PlacedFile:
        found = [placed for placed in self.files if placed.file.name == name]
        if len(found) != 1:
            raise FormatError(f"{len(found)} files named {name} in the volume")
        return found[0]

    def replace_with_pad(self, name: uuid.UUID) -> None:
        """The file becomes a pad file of the same size: nothing after it moves."""
        placed = self.find(name)
        placed.file = pad_file(placed.size, self.erase_polarity)

    def append(self, file: FirmwareFile) -> None:
        """Adds the file at the start of the free space."""
        offset = (align(self.files[-1].offset + self.files[-1].size, FILE_ALIGNMENT)
                  if self.files else align(len(self.header), FILE_ALIGNMENT))
        size = len(file.encode(self.erase_polarity))
        if offset + size > self.length:
            raise FormatError(f"no room for {file.name}: {size:#x} bytes at {offset:#x} in a "
                              f"volume of {self.length:#x}")
        self.files.append(PlacedFile(offset, size, file))

    def rewrite(self, name: uuid.UUID, file: FirmwareFile) -> None:
        """Puts new contents in the file's place. Only the last file may change size, since
        a file that grew or shrank would move every file after it."""
        placed = self.find(name)
        size = len(file.encode(self.erase_polarity))
        if size != placed.size and placed is not self.files[-1]:
            raise FormatError(f"{name} changes size and is not the last file of its volume")
        if placed.offset + size > self.length:
            raise FormatError(f"{name} grows to {size:#x} bytes, past the volume's end")
        placed.size, placed.file = size, file

    def encode(self) -> bytes:
        erased = b"\xff" if self.erase_polarity else b"\0"
        data = bytearray(erased * self.length)
        data[:len(self.header)] = self.header
        for placed in self.files:
            encoded = placed.file.encode(self.erase_polarity)
            if len(encoded) != placed.size:
                raise FormatError(f"{placed.file.name} changed size in place")
            data[placed.offset:placed.offset + placed.size] = encoded
        return bytes(data)


def volumes_in(flash: bytes) -> list[tuple[int, int]]:
    """(offset, length) of each firmware volume laid end to end in a flash image."""
    found = []
    offset = 0
    while offset < len(flash):
        if flash[offset + 0x28:offset + 0x2C] != FV_SIGNATURE:
            raise FormatError(f"no firmware volume at flash offset {offset:#x}")
        (length,) = struct.unpack_from("<Q", flash, offset + 0x20)
        if length == 0 or offset + length > len(flash):
            raise FormatError(f"volume at {offset:#x} of length {length:#x} overruns the flash")
        found.append((offset, length))
        offset += length
    return found
