#!/usr/bin/env python3
"""Checks the driver's binary module against its firmware file: the INF reads by the grammar,
every file it names lies beside it, its GUID, module type and version are the firmware file's,
its PE32 file is the firmware file's image, its UI file the user-interface name, and its
DXE_DEPEX file the dependency section's bytes, read by our parser and by UEFIExtract.

    check_binary_module.py ChipsetRuntimeDxe.inf ChipsetRuntimeDxe.ffs"""

import argparse
import sys
import uuid
from pathlib import Path

from tools.binary_module import inf
from tools.firmware_volume import ffs, uefiextract
from tools.firmware_volume.volume import FirmwareVolume
from tests.image.check_results import report, run_independent_check

# The files the platform's build makes the firmware file's sections of, each listed once.
SECTION_FILES = ("PE32", "DXE_DEPEX", "UI")
ARCHITECTURE = "X64"
# A runtime DXE driver is dispatched from a file of type DRIVER; the PE image's subsystem
# says it is a runtime one (image.pe_layout checks it).
MODULE_TYPE = "DXE_RUNTIME_DRIVER"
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
    # The version's text follows its 16-bit build number.
    version = ffs.from_ucs2(by_type.get(ffs.EFI_SECTION_VERSION, bytes(4))[2:])
    ui = ffs.from_ucs2(by_type.get(ffs.EFI_SECTION_USER_INTERFACE, bytes(2)))
    return results + [
        (module.file_guid == file.name,
         f"FILE_GUID {defines['FILE_GUID']}, the firmware file's name "
         f"{str(file.name).upper()}"),
        (defines["MODULE_TYPE"] == MODULE_TYPE and file.type == ffs.EFI_FV_FILETYPE_DRIVER,
         f"MODULE_TYPE {defines['MODULE_TYPE']} and firmware file type {file.type:#x}: "
         f"{MODULE_TYPE} and DRIVER ({ffs.EFI_FV_FILETYPE_DRIVER:#x})"),
        (defines.get("VERSION_STRING") == version,
         f"VERSION_STRING {defines.get('VERSION_STRING')!r}, the version section's {version!r}"),
        (defines["BASE_NAME"] == ui, f"BASE_NAME {defines['BASE_NAME']}, the UI name {ui!r}"),
        (files["PE32"] == by_type.get(ffs.EFI_SECTION_PE32),
         "the PE32 file is the firmware file's image byte for byte"),
        (files["UI"] == ui.encode(), f"the UI file holds the UI name {ui!r} as its text"),
        (files["DXE_DEPEX"] == by_type.get(ffs.EFI_SECTION_DXE_DEPEX),
         "the DXE_DEPEX file is the dependency section's bytes, by our parser"),
    ]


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
    args = parser.parse_args()
    firmware_file = args.firmware_file.read_bytes()
    results = check(args.inf, firmware_file)
    missing = None
    if all(ok for ok, _ in results):
        independent, missing = run_independent_check(
            lambda: check_independently(args.inf, firmware_file))
        results += independent
    return report(results, missing)


if __name__ == "__main__":
    sys.exit(main())
