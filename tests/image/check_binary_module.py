#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Checks the driver's binary module against its firmware file and its board: the INF reads by
the grammar (a decimal VERSION_STRING among its rules), every file it names lies beside it, its
GUID and module type are the firmware file's, its version the board's module version, its PE32
file is the firmware file's image, its UI file the user-interface name, its DXE_DEPEX file the
dependency section's bytes, read by our parser and by UEFIExtract, and its one DISPOSABLE file
the image's symbol file.

    check_binary_module.py ChipsetRuntimeDxe.inf ChipsetRuntimeDxe.ffs --board board.json"""

import argparse
import sys
import uuid
from pathlib import Path

from tests.image import check_symbol_file
from tools.binary_module import inf
from tools.board.board_json import Board, add_argument as add_board_argument
from tools.firmware_volume import ffs, uefiextract
from tools.firmware_volume.volume import FirmwareVolume
from tests.image.check_results import report, run_independent_check

# The files the platform's build makes the firmware file's sections of, each listed once.
SECTION_FILES = ("PE32", "DXE_DEPEX", "UI")
ARCHITECTURE = "X64"
# A runtime DXE driver is dispatched from a file of type DRIVER; the PE image's subsystem
# says it is a runtime one (image.pe_layout checks it).
MODULE_TYPE = "DXE_RUNTIME_DRIVER"
# The image linked again with its debug information (cmake/symbol_file.cmake): the platform's
# build takes no section from it, so the INF lists it as DISPOSABLE.
SYMBOL_FILE = "ChipsetRuntimeDxe.debug.efi"
# A volume just big enough to hold the file for UEFIExtract, and a name for it.
CHECK_VOLUME_SIZE = 0x10000
CHECK_VOLUME_NAME = uuid.UUID("3B8E2F61-9C4D-4A7E-B2D5-6F1A0C9E8D73")


def check(inf_path: Path, firmware_file: bytes) -> list:
    """(ok, what) for each rule the module holds to against the firmware file's bytes."""
    try:
        module = inf.read(inf_path.read_text())
    except inf.InfError as error:
        return [(False, f"{inf_path.name}: {error}")]
    file, _ = ffs.decode_file(firmware_file, 0)
    by_type = {section.type: section.body for section in file.sections()}
    results = [((inf_path.parent / binary.path).is_file(),
                f"{binary.file_type} file {binary.path} lies beside the INF")
               for binary in module.binaries]
    files = {}
    for file_type in SECTION_FILES:
        listed = [binary for binary in module.binaries
                  if binary.file_type == file_type and binary.architecture == ARCHITECTURE]
        results.append((len(listed) == 1, f"one {file_type} file in [Binaries.{ARCHITECTURE}], "
                                          f"{len(listed)} listed"))
        path = inf_path.parent / listed[0].path if listed else None
        files[file_type] = path.read_bytes() if path and path.is_file() else None
    defines = module.defines
    ui = ffs.from_ucs2(by_type.get(ffs.EFI_SECTION_USER_INTERFACE, bytes(2)))
    return results + symbol_file(inf_path, module, files["PE32"]) + [
        (module.file_guid == file.name,
         f"FILE_GUID {defines['FILE_GUID']}, the firmware file's name "
         f"{str(file.name).upper()}"),
        (defines["MODULE_TYPE"] == MODULE_TYPE and file.type == ffs.EFI_FV_FILETYPE_DRIVER,
         f"MODULE_TYPE {defines['MODULE_TYPE']} and firmware file type {file.type:#x}: "
         f"{MODULE_TYPE} and DRIVER ({ffs.EFI_FV_FILETYPE_DRIVER:#x})"),
        (defines["BASE_NAME"] == ui, f"BASE_NAME {defines['BASE_NAME']}, the UI name {ui!r}"),
        (files["PE32"] == by_type.get(ffs.EFI_SECTION_PE32),
         "the PE32 file is the firmware file's image byte for byte"),
        (files["UI"] == ui.encode(), f"the UI file holds the UI name {ui!r} as its text"),
        (files["DXE_DEPEX"] == by_type.get(ffs.EFI_SECTION_DXE_DEPEX),
         "the DXE_DEPEX file is the dependency section's bytes, by our parser"),
    ]


def symbol_file(inf_path: Path, module: inf.Inf, image: bytes | None) -> list:
    """(ok, what) for the symbol file: listed once, as DISPOSABLE, and the PE32 file's own."""
    listed = [str(binary.path) for binary in module.binaries
              if binary.file_type == inf.DISPOSABLE and binary.architecture == ARCHITECTURE]
    results = [(listed == [SYMBOL_FILE], f"the symbol file {SYMBOL_FILE} is the one "
                                         f"{inf.DISPOSABLE} file in [Binaries.{ARCHITECTURE}]: "
                                         f"{listed} listed")]
    path = inf_path.parent / SYMBOL_FILE
    if listed == [SYMBOL_FILE] and path.is_file() and image is not None:
        wrong = [what for ok, what in check_symbol_file.check(image, path.read_bytes(), [])
                 if not ok]
        results.append((not wrong, f"the symbol file holds the PE32 file's code and data and "
                                   f"its debug information: {'; '.join(wrong) or 'all of it'}"))
    return results


def check_board(inf_path: Path, board: Board) -> list:
    """(ok, what) for the module against the board it was built for."""
    version = inf.read(inf_path.read_text()).defines.get("VERSION_STRING")
    return [(version == board.module_version,
             f"VERSION_STRING {version!r}, the board's module version {board.module_version!r}")]


def check_independently(inf_path: Path, firmware_file: bytes) -> list:
    """The DXE_DEPEX file against the dependency section as UEFIExtract reads it."""
    module = inf.read(inf_path.read_text())
    depex = [binary for binary in module.binaries if binary.file_type == "DXE_DEPEX"]
    file, _ = ffs.decode_file(firmware_file, 0)
    volume = FirmwareVolume.create(CHECK_VOLUME_SIZE, CHECK_VOLUME_NAME)
    volume.append(file)
    theirs = uefiextract.section_bodies(volume.encode(), file.name, ffs.EFI_SECTION_DXE_DEPEX,
                                        whole_flash=False)
    ours = [(inf_path.parent / binary.path).read_bytes() for binary in depex]
    return [(theirs == ours and len(ours) == 1,
             f"the DXE_DEPEX file is the dependency section's bytes, by UEFIExtract: "
             f"{[body.hex() for body in theirs]}, the file {[body.hex() for body in ours]}")]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("inf", type=Path, help="ChipsetRuntimeDxe.inf")
    parser.add_argument("firmware_file", type=Path, help="ChipsetRuntimeDxe.ffs")
    add_board_argument(parser)
    args = parser.parse_args()
    firmware_file = args.firmware_file.read_bytes()
    results = check(args.inf, firmware_file)
    if all(ok for ok, _ in results):
        results += check_board(args.inf, args.board)
    missing = None
    if all(ok for ok, _ in results):
        independent, missing = run_independent_check(
            lambda: check_independently(args.inf, firmware_file))
        results += independent
    return report(results, missing)


if __name__ == "__main__":
    sys.exit(main())
