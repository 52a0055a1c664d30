# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The board the driver was built for, as the build describes it to scripts (board.json, which
board_settings.py writes when the build is configured): the settings a board may change,
which the tests expect in place of any one board's values."""

import argparse
import dataclasses
import datetime
import json
import uuid
from pathlib import Path

# EFI_TIME's TimeZone when the time is local, with no zone given.
UNSPECIFIED_TIME_ZONE = 2047


@dataclasses.dataclass(frozen=True)
class Repair:
    """What the driver's clock check at load puts in place of what it finds invalid: the date,
    the time of day, and always the zone and the daylight flags, as EFI_TIME holds them."""

    date: datetime.date
    time: datetime.time
    time_zone: int  # minutes from UTC, or UNSPECIFIED_TIME_ZONE
    daylight: int


@dataclasses.dataclass(frozen=True)
class Board:
    name: str
    window_base: int  # the chipset window's physical address
    platform_reset_guid: uuid.UUID  # opens the ResetData of the board's own reset
    repair: Repair
    file_guid: uuid.UUID  # the driver's firmware file: its name
    file_version: str  # and its version section's text
    module_version: str  # the binary module's decimal version, its INF's VERSION_STRING


def load(path: str | Path) -> Board:
    """The board that board.json at `path` describes."""
    settings = json.loads(Path(path).read_text())
    repair = settings["repair"]
    return Board(
        name=settings["board"],
        window_base=settings["window_base"],
        platform_reset_guid=uuid.UUID(settings["platform_reset_guid"]),
        repair=Repair(datetime.date(repair["year"], repair["month"], repair["day"]),
                      datetime.time(repair["hour"], repair["minute"], repair["second"]),
                      repair["time_zone"], repair["daylight"]),
        file_guid=uuid.UUID(settings["firmware_file"]["guid"]),
        file_version=settings["firmware_file"]["version"],
        module_version=settings["firmware_file"]["module_version"])


def add_argument(parser: argparse.ArgumentParser) -> None:
    """The command-line option that names the board being built."""
    parser.add_argument("--board", required=True, type=load, metavar="BOARD_JSON",
                        help="the board.json the build wrote for the board it was configured "
                             "for (generated/board.json in the build directory)")
