#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Checks the driver's firmware file: read by our own parser, a DRIVER file under the name the
board gives it, with valid checksums, whose sections are, in order, the dependency on the
variable and variable-write architectural protocols, the PE32 image byte for byte, the
user-interface name and the board's version; and read by UEFIExtract inside a volume, which
lists the same.

    check_firmware_file.py ChipsetRuntimeDxe.ffs ChipsetRuntimeDxe.efi --board board.json"""

import argparse
import sys
import uuid
from pathlib import Path

from tests.image.check_results import report, run_independent_check
from tools.board.board_json import add_argument as add_board_argument
from tools.firmware_volume import ffs, flash, uefiextract
from tools.firmware_volume.volume import FirmwareVolume

EFI_VARIABLE_ARCH_PROTOCOL_GUID = uuid.UUID("1E5668E2-8481-11D4-BCF1-0080C73C8881")
EFI_VARIABLE_WRITE_ARCH_PROTOCOL_GUID = uuid.UUID("6441F818-6362-4E44-B570-7DBA31DD2453")
SECTION_ORDER = [ffs.EFI_SECTION_DXE_DEPEX, ffs.EFI_SECTION_PE32,
                 ffs.EFI_SECTION_USER_INTERFACE, ffs.EFI_SECTION_VERSION]
# A volume just big enough to hold the file for UEFIExtract, and a name for it.
CHECK_VOLUME_SIZE = 0x10000
CHECK_VOLUME_NAME = uuid.UUID("5C2E4A57-3E61-4D0B-8F3B-2C1E1D0F9A41")


def check(data, image, board):
    file, size = ffs.decode_file(data, 0)  # raises on a bad checksum or state
    sections = file.sections()
    by_type = {section.type: section.body for section in sections}
    version = ffs.from_ucs2(by_type.get(ffs.EFI_SECTION_VERSION, b"\0\0")[2:])
    return [
        (size == len(data), f"one file of {size} bytes fills the {len(data)}-byte file"),
        (file.name == board.file_guid, f"file name {file.name}, the board's {board.file_guid}"),
        (file.type == ffs.EFI_FV_FILETYPE_DRIVER, f"file type {file.type:#x} is DRIVER"),
        (data[0x11] == ffs.FFS_FIXED_CHECKSUM, f"data checksum {data[0x11]:#x} is the fixed one"),
        ([s.type for s in sections] == SECTION_ORDER,
         f"sections {[hex(s.type) for s in sections]} in the order written"),
        (ffs.depex_protocols(by_type.get(ffs.EFI_SECTION_DXE_DEPEX, b"")) ==
         [EFI_VARIABLE_ARCH_PROTOCOL_GUID, EFI_VARIABLE_WRITE_ARCH_PROTOCOL_GUID],
         "depends on the variable and variable-write architectural protocols"),
        (by_type.get(ffs.EFI_SECTION_PE32) == image, "the PE32 section is the image"),
        (ffs.from_ucs2(by_type.get(ffs.EFI_SECTION_USER_INTERFACE, b"\0\0")) ==
         "ChipsetRuntimeDxe", "user-interface name ChipsetRuntimeDxe"),
        (version == board.file_version, f"version {version!r}, the board's {board.file_version!r}"),
    ], file


def check_independently(file):
    volume = FirmwareVolume.create(CHECK_VOLUME_SIZE, CHECK_VOLUME_NAME)
    volume.append(file)
    ours = flash.walk(volume.encode())
    theirs = uefiextract.listing(volume.encode(), whole_flash=False)
    return [(theirs == ours and len(theirs) == 1,
             f"UEFIExtract lists {theirs}, our parser {ours}")]


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("firmware_file", type=Path, help="ChipsetRuntimeDxe.ffs")
    parser.add_argument("image", type=Path, help="ChipsetRuntimeDxe.efi")
    add_board_argument(parser)
    args = parser.parse_args()
    results, file = check(args.firmware_file.read_bytes(), args.image.read_bytes(), args.board)
    independent, missing = run_independent_check(lambda: check_independently(file))
    return report(results + independent, missing)


if __name__ == "__main__":
    sys.exit(main())
