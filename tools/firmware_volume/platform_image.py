#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Builds a platform's flash image from another: in the named volume (found wherever it is
nested, compressed or not) the given files become pad files of their size and the given
firmware files are added in the free space; whatever contains the volume is rebuilt and
recompressed. The result is read back by our own parser and by UEFIExtract before it is
written.

    platform_image.py --flash OVMF_CODE_4M.fd --volume GUID [--remove GUID ...]
                      [--insert FILE.ffs ...] --output PLATFORM.fd"""

import argparse
import struct
import sys
import uuid
from collections.abc import Sequence
from pathlib import Path

from tools.firmware_volume import flash, uefiextract
from tools.firmware_volume.ffs import FirmwareFile, FormatError, decode_file
from tools.firmware_volume.volume import FirmwareVolume


def build(source: bytes, volume_name: uuid.UUID, remove: Sequence[uuid.UUID],
          insert: Sequence[bytes]) -> tuple[bytes, list[flash.Listing]]:
    """The new flash image, checked: every file of the source is still there, in its volume
    and with its sections, except those removed; each inserted file is there once, in the
    volume named."""
    files = [_read_firmware_file(data) for data in insert]

    def edit(volume: FirmwareVolume) -> None:
        names = {placed.file.name for placed in volume.files}
        for name in remove:
            volume.replace_with_pad(name)
        for file in files:
            if file.name in names:
                raise FormatError(f"the volume already holds a file {file.name}")
            names.add(file.name)
            volume.append(file)

    image = flash.edit_volume(source, volume_name, edit)
    expected = [entry for entry in flash.walk(source) if entry.name not in remove]
    expected += [flash.Listing(volume_name, file.name, file.type,
                               [section.type for section in file.sections()])
                 for file in files]
    found = flash.walk(image)
    if sorted(found, key=_order) != sorted(expected, key=_order):
        raise FormatError("the rebuilt flash does not hold the files it should")
    return image, found


def check_independently(image: bytes, found: list[flash.Listing]) -> None:
    """UEFIExtract reads the image without complaint and lists exactly what our walk did."""
    theirs = uefiextract.listing(image)
    if theirs != found:
        raise FormatError("UEFIExtract lists the rebuilt flash differently from our parser")


def inserted_file(path: str) -> bytes:
    """An --insert argument: the bytes of a firmware file, or the reason they are not one,
    naming the file."""
    try:
        data = Path(path).read_bytes()
    except OSError as error:
        raise argparse.ArgumentTypeError(f"{path}: {error.strerror}") from error
    try:
        _read_firmware_file(data)
    except FormatError as error:
        raise argparse.ArgumentTypeError(f"{path}: {error}") from error
    return data


# A PE image opens with the DOS header's "MZ"; the dword at 0x3C is where "PE\0\0" starts.
PE_OFFSET_FIELD = 0x3C


def _is_pe_image(data: bytes) -> bool:
    if data[:2] != b"MZ" or len(data) < PE_OFFSET_FIELD + 4:
        return False
    (offset,) = struct.unpack_from("<I", data, PE_OFFSET_FIELD)
    return data[offset:offset + 4] == b"PE\0\0"


def _read_firmware_file(data: bytes) -> FirmwareFile:
    if _is_pe_image(data):
        raise FormatError("a PE image where a firmware file is expected: give the driver's "
                          "firmware file (the .ffs the build writes beside the .efi)")
    try:
        file, size = decode_file(data, 0)
    except FormatError as error:
        raise FormatError(f"not a firmware file: {error}") from error
    if size != len(data):
        raise FormatError(f"a firmware file of {size:#x} bytes in {len(data):#x}")
    file.sections()  # every section must parse
    return file


def _order(entry: flash.Listing) -> tuple[str, str, int, list[int]]:
    return (str(entry.volume), str(entry.name), entry.type, entry.sections)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--flash", required=True, type=Path, help="the flash image to start from")
    parser.add_argument("--volume", required=True, type=uuid.UUID, help="the volume to change")
    parser.add_argument("--remove", action="append", default=[], type=uuid.UUID,
                        metavar="GUID", help="a file to replace with a pad file")
    parser.add_argument("--insert", action="append", default=[], type=inserted_file,
                        metavar="FFS", help="a firmware file to add")
    parser.add_argument("--output", required=True, type=Path)
    args = parser.parse_args()
    try:
        image, found = build(args.flash.read_bytes(), args.volume, args.remove, args.insert)
        check_independently(image, found)
    except (FormatError, ValueError, uefiextract.UefiExtractMissing) as error:
        print(f"{parser.prog}: {error}", file=sys.stderr)
        return 1
    args.output.write_bytes(image)
    return 0


if __name__ == "__main__":
    sys.exit(main())
