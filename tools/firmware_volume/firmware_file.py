#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Writes the firmware file of a DXE driver: file type DRIVER under the given name, holding a
DXE dependency section, the PE32 image, a user-interface section and a version section.

    firmware_file.py --image Driver.efi --guid GUID --ui NAME --version TEXT
                     [--depends-on PROTOCOL-GUID ...] --output Driver.ffs
                     [--depex-output Driver.depex]

The dependency expression asks for every --depends-on protocol; without any it is TRUE. With
--depex-output its bytes, as the dependency section holds them, are also written alone: the
DXE_DEPEX file of a binary module."""

import argparse
import sys
import uuid
from collections.abc import Sequence
from pathlib import Path

from tools.firmware_volume.ffs import (EFI_FV_FILETYPE_DRIVER, FirmwareFile, depex_section,
                                       dependency_expression, encode_sections, pe32_section,
                                       user_interface_section, version_section)

# The version section's build number; the text carries the version.
BUILD_NUMBER = 0


def driver_file(image: bytes, name: uuid.UUID, ui: str, version: str,
                protocols: Sequence[uuid.UUID]) -> FirmwareFile:
    sections = [depex_section(protocols), pe32_section(image), user_interface_section(ui),
                version_section(BUILD_NUMBER, version)]
    return FirmwareFile(name, EFI_FV_FILETYPE_DRIVER, encode_sections(sections))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--image", required=True, type=Path, help="the driver's PE32+ image")
    parser.add_argument("--guid", required=True, type=uuid.UUID, help="the file's name")
    parser.add_argument("--ui", required=True, help="the user-interface name")
    parser.add_argument("--version", required=True, help="the version text")
    parser.add_argument("--depends-on", action="append", default=[], type=uuid.UUID,
                        metavar="GUID", help="a protocol the driver needs before it can start")
    parser.add_argument("--output", required=True, type=Path)
    parser.add_argument("--depex-output", type=Path,
                        help="also write the dependency expression's bytes to this file")
    args = parser.parse_args()
    file = driver_file(args.image.read_bytes(), args.guid, args.ui, args.version,
                       args.depends_on)
    args.output.write_bytes(file.encode())
    if args.depex_output:
        args.depex_output.write_bytes(dependency_expression(args.depends_on))
    return 0


if __name__ == "__main__":
    sys.exit(main())
