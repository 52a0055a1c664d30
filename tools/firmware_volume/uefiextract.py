# SPDX-License-Identifier: BSD-2-Clause-Patent
"""A second opinion on what we write: UEFIExtract (Debian's uefitool-cli), an independent
parser of firmware images, reads a flash image and lists its volumes, files and sections; any
message it prints is a rule it found broken. The listing is compared with our own walk."""

import shutil
import subprocess
import tempfile
import uuid
from pathlib import Path

from tools.firmware_volume.ffs import (EFI_FV_FILETYPE_APPLICATION, EFI_FV_FILETYPE_DRIVER,
                                       EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE,
                                       EFI_FV_FILETYPE_FREEFORM, EFI_FV_FILETYPE_RAW,
                                       EFI_SECTION_DXE_DEPEX, EFI_SECTION_FIRMWARE_VOLUME_IMAGE,
                                       EFI_SECTION_GUID_DEFINED, EFI_SECTION_PE32,
                                       EFI_SECTION_RAW, EFI_SECTION_USER_INTERFACE,
                                       EFI_SECTION_VERSION)
from tools.firmware_volume.flash import Listing
from tools.unavailable import Unavailable

UEFIEXTRACT = "UEFIExtract"
TIMEOUT_SECONDS = 120
# A volume outside a platform's flash has no file with the reset vector, which UEFIExtract
# looks for in a whole image and reports when absent.
NO_TOP_FILE = "parse: not a single Volume Top File is found, the image may be corrupted"

# UEFIExtract's words for the file and section types.
FILE_TYPES = {
    "Raw": EFI_FV_FILETYPE_RAW, "Freeform": EFI_FV_FILETYPE_FREEFORM, "SEC core": 0x03,
    "PEI core": 0x04, "DXE core": 0x05, "PEI module": 0x06, "DXE driver": EFI_FV_FILETYPE_DRIVER,
    "Application": EFI_FV_FILETYPE_APPLICATION,
    "Volume image": EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE,
}
SECTION_TYPES = {
    "GUID defined": EFI_SECTION_GUID_DEFINED, "PE32 image": EFI_SECTION_PE32,
    "DXE dependency": EFI_SECTION_DXE_DEPEX, "Version": EFI_SECTION_VERSION,
    "UI": EFI_SECTION_USER_INTERFACE, "Volume image": EFI_SECTION_FIRMWARE_VOLUME_IMAGE,
    "Raw": EFI_SECTION_RAW, "PEI dependency": 0x1B,
}


class UefiExtractMissing(Unavailable):
    """UEFIExtract is not installed."""


def require() -> None:
    if shutil.which(UEFIEXTRACT) is None:
        raise UefiExtractMissing(f"{UEFIEXTRACT} is not installed (Debian package uefitool-cli)")


def listing(image: bytes, whole_flash: bool = True) -> list[Listing]:
    """UEFIExtract's view of the bytes of a flash image (or of a lone volume), as Listing
    records, pad files left out. Raises ValueError with UEFIExtract's messages when it
    reports anything wrong."""
    with tempfile.TemporaryDirectory(prefix="uefiextract-") as temp:
        copy = _run(Path(temp), image, ["report"], whole_flash)
        return _parse(Path(f"{copy}.report.txt").read_text())  # written beside the image


def section_bodies(image: bytes, name: uuid.UUID, section_type: int,
                   whole_flash: bool = True) -> list[bytes]:
    """The bodies (what follows the section headers) of the sections of a type in the file
    named `name`, in their order in the file, as UEFIExtract dumps them from the bytes of a
    flash image (or of a lone volume). Raises ValueError with UEFIExtract's messages when it
    reports anything wrong or finds no such section."""
    with tempfile.TemporaryDirectory(prefix="uefiextract-") as temp:
        dump = Path(temp) / "dump"
        # It takes the name in capitals only, and writes body.bin, body_1.bin, ...
        _run(Path(temp), image, [str(name).upper(), "-o", str(dump), "-m", "body",
                                 "-t", f"{section_type:02X}"], whole_flash)
        bodies = sorted(dump.iterdir(), key=lambda path: int(path.stem.partition("_")[2] or 0))
        return [path.read_bytes() for path in bodies]


def _run(folder: Path, image: bytes, arguments: list[str], whole_flash: bool) -> Path:
    """Runs UEFIExtract over a copy of the image in the folder; the copy's path."""
    require()
    copy = folder / "image.fd"
    copy.write_bytes(image)
    done = subprocess.run([UEFIEXTRACT, str(copy)] + arguments, capture_output=True, text=True,
                          timeout=TIMEOUT_SECONDS)
    messages = (done.stdout + done.stderr).strip()
    if not whole_flash:
        messages = messages.replace(NO_TOP_FILE, "").strip()
    if done.returncode != 0 or messages:
        raise ValueError(f"UEFIExtract (exit {done.returncode}): {messages}")
    return copy


def _parse(report: str) -> list[Listing]:
    files: list[Listing] = []
    # (depth, name) of the volumes around the current line
    volumes: list[tuple[int, uuid.UUID]] = []
    current: tuple[int, Listing] | None = None  # the last file, with its depth
    for line in report.splitlines()[1:]:
        columns = [column.strip() for column in line.split("|")]
        kind, subtype, name = columns[0], columns[1], columns[5]
        depth = len(name) - len(name.lstrip("-"))
        name = name.lstrip("- ")
        while volumes and volumes[-1][0] >= depth:
            volumes.pop()
        if kind == "Volume":
            volumes.append((depth, uuid.UUID(name)))
        elif kind == "File" and subtype != "Pad":
            if subtype not in FILE_TYPES:
                raise ValueError(f"UEFIExtract names a file type we do not know: {line}")
            current = (depth, Listing(volumes[-1][1], uuid.UUID(name), FILE_TYPES[subtype], []))
            files.append(current[1])
        elif kind == "Section" and current and depth == current[0] + 1:
            if subtype not in SECTION_TYPES:
                raise ValueError(f"UEFIExtract names a section type we do not know: {line}")
            current[1].sections.append(SECTION_TYPES[subtype])
    return files
