# SPDX-License-Identifier: BSD-2-Clause-Patent
"""What the board checker passes between its steps: the faults it finds, and the board as the
build uses it once every setting and hook list is checked."""

import dataclasses
import uuid
from pathlib import Path


class Faults:
    """The faults found in one file, each as the line that reports it."""

    def __init__(self, path: Path) -> None:
        self.path = path
        self.lines: list[str] = []

    def add(self, setting: str, message: str) -> None:
        self.lines.append(f"{self.path}: {setting}: {message}")


@dataclasses.dataclass(frozen=True)
class Repair:
    """What the clock check at load repairs the clock to (repair.*), by EFI_TIME's fields."""

    year: int
    month: int
    day: int
    hour: int
    minute: int
    second: int
    time_zone: int
    daylight: int


@dataclasses.dataclass(frozen=True)
class FirmwareFile:
    """The driver's firmware file and binary module: the file's name and its version section's
    text, and the module's decimal version (its INF's VERSION_STRING)."""

    guid: uuid.UUID
    version: str
    module_version: str


@dataclasses.dataclass(frozen=True)
class CmosByte:
    """One CMOS byte as chipset-sim --cmos takes it."""

    bank: int
    index: int
    value: int


@dataclasses.dataclass(frozen=True)
class HealthTrigger:
    """What makes one member of CmosHealthHookList answer TRUE: CMOS bytes, or none and the
    board's reason why none do."""

    hook: str
    cmos: list[CmosByte]
    not_in_cmos: str | None


@dataclasses.dataclass(frozen=True)
class Tests:
    """The settings only the tests read ([tests]); the image build leaves them unread."""

    cmos_health_triggers: list[HealthTrigger]


@dataclasses.dataclass(frozen=True)
class Board:
    """A board's folder as the build uses it, every setting checked."""

    name: str  # the folder's name
    directory: Path
    settings_file: Path
    hooks_source: Path
    window_base: int  # window.base: where ChipsetMmioBase starts
    platform_reset_guid: uuid.UUID
    full_reset: bool
    notify_capacity: int
    repair: Repair
    firmware_file: FirmwareFile
    hook_lists: dict[str, list[str]]  # each list's members by name, in order
    tests: Tests | None  # None for the image build
    # The files that define the hooks a list may hold: the board's source, then the driver's.
    instrumented_sources: list[str]
