#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Writes the test platform's flash images from Debian's OVMF at test time (they are never
committed):

- ChipsetPlatform.fd: OVMF's reset, real-time-clock and metronome drivers replaced by pad
  files, the driver's firmware file and the test platform's window driver added to the DXE
  volume, as a platform that ships the driver builds its flash;
- UndispatchedDriver.fd: OVMF's providers kept, the driver added under a dependency that no
  protocol ever satisfies, so the DXE core must leave it alone.

    flash_images.py --firmware-file ChipsetRuntimeDxe.ffs --image ChipsetRuntimeDxe.efi
                    --window-file ChipsetWindow.ffs --output-dir DIR

Exit 77 (CTest's skip code) where OVMF is not installed, or where UEFIExtract is not: then
the images are written after our own parser's check alone, so that the boots still run."""

import argparse
import sys
import uuid
from pathlib import Path

from tools.firmware_volume import firmware_file, platform_image, uefiextract
from tools.firmware_volume.ffs import (EFI_SECTION_USER_INTERFACE, EFI_SECTION_VERSION, decode_file,
                                       from_ucs2)
from tools.qemu.entry import SKIP, skip_unless_available
from tools.qemu.machine import OVMF_CODE

PLATFORM = "ChipsetPlatform.fd"
UNDISPATCHED = "UndispatchedDriver.fd"

# OVMF's DXE volume, inside the compressed volume at the start of its flash.
DXE_VOLUME = uuid.UUID("7CB8BDC9-F8EB-4F34-AAEA-3EE4AF6516A1")
# OVMF's drivers of the three services the driver provides.
OVMF_PROVIDERS = [
    uuid.UUID("C8339973-A563-4561-B858-D8476F9DEFC4"),  # Metronome
    uuid.UUID("4B28E4C7-FF36-4E10-93CF-A82159E777C5"),  # ResetSystemRuntimeDxe
    uuid.UUID("378D7B65-8DA9-4773-B6E4-A47826A833E1"),  # PcRtc
]
# A protocol nothing installs.
NEVER_INSTALLED = uuid.UUID("D5E0C1A9-62B4-4F4E-8C1B-7A3E0F9D2B64")


def undispatchable(firmware_file_bytes: bytes, image: bytes) -> bytes:
    """The driver's firmware file, the same in all but its dependency."""
    file, _ = decode_file(firmware_file_bytes, 0)
    by_type = {section.type: section.body for section in file.sections()}
    return firmware_file.driver_file(image, file.name,
                                     from_ucs2(by_type[EFI_SECTION_USER_INTERFACE]),
                                     from_ucs2(by_type[EFI_SECTION_VERSION][2:]),
                                     [NEVER_INSTALLED]).encode()


def write(name: str, output_dir: Path, flash: bytes, remove: list[uuid.UUID],
          insert: list[bytes], independently: bool) -> None:
    image, found = platform_image.build(flash, DXE_VOLUME, remove, insert)
    if independently:
        platform_image.check_independently(image, found)
    (output_dir / name).write_bytes(image)
    print(f"{name}: {len(image)} bytes, {len(found)} files; removed "
          f"{', '.join(map(str, remove)) or 'nothing'}; inserted {len(insert)} file(s)")


def independent_check() -> uefiextract.UefiExtractMissing | None:
    """Why UEFIExtract cannot read the images back, or None where it can."""
    try:
        uefiextract.require()
    except uefiextract.UefiExtractMissing as missing:
        return missing
    return None


def write_images(args: argparse.Namespace,
                 unavailable: uefiextract.UefiExtractMissing | None) -> int:
    """Both images, each read back by UEFIExtract too unless it is `unavailable`: then SKIP."""
    args.output_dir.mkdir(parents=True, exist_ok=True)
    flash = OVMF_CODE.read_bytes()
    driver = args.firmware_file.read_bytes()
    window = args.window_file.read_bytes()
    write(PLATFORM, args.output_dir, flash, OVMF_PROVIDERS, [driver, window], not unavailable)
    write(UNDISPATCHED, args.output_dir, flash, [],
          [undispatchable(driver, args.image.read_bytes())], not unavailable)
    if unavailable:
        print(f"SKIP: the independent check: {unavailable}")
        return SKIP
    return 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--firmware-file", required=True, type=Path)
    parser.add_argument("--image", required=True, type=Path)
    parser.add_argument("--window-file", required=True, type=Path,
                        help="ChipsetWindow.ffs, the window driver's firmware file")
    parser.add_argument("--output-dir", required=True, type=Path)
    args = parser.parse_args()
    return skip_unless_available(independent_check,
                                 lambda unavailable: write_images(args, unavailable))


if __name__ == "__main__":
    sys.exit(main())
