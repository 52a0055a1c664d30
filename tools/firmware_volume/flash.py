# SPDX-License-Identifier: BSD-2-Clause-Patent
"""A platform's flash image: its volumes end to end, volumes nested in firmware-volume-image
files (compressed or not), a walk that reads all of it with every rule checked, and an edit of
one named volume that rewrites only what contains it."""

import dataclasses
import uuid
from collections.abc import Callable

from tools.firmware_volume import compressed
from tools.firmware_volume.ffs import (EFI_FV_FILETYPE_FFS_PAD,
                                       EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE, EFI_FV_FILETYPE_RAW,
                                       EFI_SECTION_FIRMWARE_VOLUME_IMAGE, EFI_SECTION_GUID_DEFINED,
                                       FirmwareFile, FormatError, Section, decode_sections,
                                       encode_sections, guid_defined_parts)
from tools.firmware_volume.volume import FirmwareVolume, volumes_in

# Files whose contents are not sections.
UNSECTIONED = (EFI_FV_FILETYPE_RAW, EFI_FV_FILETYPE_FFS_PAD)

# What edit_volume applies to the volume it finds, in place.
Edit = Callable[[FirmwareVolume], None]


@dataclasses.dataclass
class Listing:
    """One file of a volume, as the walk found it."""
    volume: uuid.UUID | None  # the volume's name (None without an extension header)
    name: uuid.UUID
    type: int
    sections: list[int]  # section types, in order


def walk(flash: bytes) -> list[Listing]:
    """Every file of every volume in the flash, nested ones included, pad files left out.
    Raises FormatError at the first rule broken anywhere."""
    listing: list[Listing] = []
    for offset, length in volumes_in(flash):
        _walk_volume(FirmwareVolume.decode(flash[offset:offset + length]), listing)
    return listing


def _walk_volume(volume: FirmwareVolume, listing: list[Listing]) -> None:
    for placed in volume.files:
        file = placed.file
        if file.type == EFI_FV_FILETYPE_FFS_PAD:
            continue
        sections = [] if file.type in UNSECTIONED else file.sections()
        listing.append(Listing(volume.name, file.name, file.type, [s.type for s in sections]))
        _walk_sections(sections, listing)


def _walk_sections(sections: list[Section], listing: list[Listing]) -> None:
    for section in sections:
        if section.type == EFI_SECTION_FIRMWARE_VOLUME_IMAGE:
            _walk_volume(FirmwareVolume.decode(section.body), listing)
        elif _is_lzma(section):
            _walk_sections(decode_sections(compressed.decompress(section)), listing)


def edit_volume(flash: bytes, name: uuid.UUID, edit: Edit) -> bytes:
    """The flash with edit(volume) applied to the volume named `name`, wherever it is nested;
    the volumes, files and compressed sections around it are rebuilt, nothing else."""
    flash = bytearray(flash)
    for offset, length in volumes_in(flash):
        volume = FirmwareVolume.decode(flash[offset:offset + length])
        if volume.name == name:
            edit(volume)
        elif not _edit_in_volume(volume, name, edit):
            continue
        flash[offset:offset + length] = volume.encode()
        return bytes(flash)
    raise FormatError(f"no volume {name} in the flash")


def _edit_in_volume(volume: FirmwareVolume, name: uuid.UUID, edit: Edit) -> bool:
    for placed in volume.files:
        if placed.file.type != EFI_FV_FILETYPE_FIRMWARE_VOLUME_IMAGE:
            continue
        sections = placed.file.sections()
        if _edit_in_sections(sections, name, edit):
            file = placed.file
            volume.rewrite(file.name, FirmwareFile(file.name, file.type,
                                                   encode_sections(sections), file.attributes))
            return True
    return False


def _edit_in_sections(sections: list[Section], name: uuid.UUID, edit: Edit) -> bool:
    for index, section in enumerate(sections):
        if section.type == EFI_SECTION_FIRMWARE_VOLUME_IMAGE:
            volume = FirmwareVolume.decode(section.body)
            if volume.name == name:
                edit(volume)
            elif not _edit_in_volume(volume, name, edit):
                continue
            sections[index] = Section(section.type, volume.encode())
            return True
        if _is_lzma(section):
            inner = decode_sections(compressed.decompress(section))
            if _edit_in_sections(inner, name, edit):
                sections[index] = compressed.compress(encode_sections(inner))
                return True
    return False


def _is_lzma(section: Section) -> bool:
    return (section.type == EFI_SECTION_GUID_DEFINED and
            guid_defined_parts(section)[0] == compressed.LZMA_SECTION_GUID)
