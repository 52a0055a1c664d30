# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Reading and checking board.toml: the form of each setting and the window's place. Each check
adds what it finds wrong to the file's faults, naming the setting, and returns the value the
build uses, or None when it added a fault."""

import re
import tomllib
import uuid
from typing import Any

from tools.binary_module import inf
from tools.board.records import CmosByte, Faults, FirmwareFile, HealthTrigger, Repair

SETTINGS_FILE = "board.toml"

PAGE = 0x1000
FOUR_GIB = 1 << 32
GUID_TEXT = re.compile(r"^[0-9A-Fa-f]{8}-([0-9A-Fa-f]{4}-){3}[0-9A-Fa-f]{12}$")
DATE_TEXT = re.compile(r"^(\d{4})-(\d{2})-(\d{2})$")
TIME_TEXT = re.compile(r"^(\d{2}):(\d{2}):(\d{2})$")
# The firmware file's version section and the build's files carry it as it stands.
VERSION_TEXT = re.compile(r"[0-9A-Za-z][0-9A-Za-z._+-]{0,31}")
# EFI_TIME's Daylight bits: EFI_TIME_ADJUST_DAYLIGHT and EFI_TIME_IN_DAYLIGHT.
DAYLIGHT_BITS = 0x03
CMOS_BANK_SIZES = {0: 0x80, 1: 0x100}
# The Reset Notification protocol's table: a function pointer a place in the image's data, so
# that 256 of them (2 KiB) still leave the data in its one runtime page.
NOTIFY_CAPACITY_MAX = 256
# Bank 0 below 0x0E holds the clock's registers, and 0x32 its century: not CMOS memory.
CMOS_CLOCK_REGISTERS = set(range(0x0E)) | {0x32}

# The expected tables and keys; anything else in the file is refused, never ignored.
KNOWN = {
    "window": {"base"},
    "reset": {"platform_reset_guid", "full_reset", "notify_capacity"},
    "repair": {"date", "time", "time_zone", "daylight"},
    "firmware_file": {"guid", "module_version", "version"},
    "tests": {"cmos_health_triggers"},
}
# The keys a board may leave out, each with the key whose value it then takes: the version
# section's text is the module's version unless the board needs a longer one.
DEFAULTS = {"firmware_file.version": "module_version"}
# Read by the tests alone: the image build leaves it unread.
TESTS = "tests"

# A trigger the board cannot write as CMOS bytes (the hook reads a GPIO, say) is stated so, with
# the board's reason, which the trigger's test gives as it skips.
NOT_IN_CMOS = "not_in_cmos"
REASON_TEXT = re.compile(r"^[^\x00-\x1F\x7F]+$")

# A table of board.toml as tomllib reads it.
Table = dict[str, Any]


def load(faults: Faults) -> Table | None:
    """The tables of the settings file, or None when it is not TOML (the fault added)."""
    try:
        return tomllib.loads(faults.path.read_text())
    except tomllib.TOMLDecodeError as error:
        faults.lines.append(f"{faults.path}: {error}")
        return None


def unknown_keys(faults: Faults, settings: Table, image: bool) -> None:
    for table in KNOWN.keys() - settings.keys():
        if not (image and table == TESTS):
            faults.add(table, f"missing: the table of {', '.join(sorted(KNOWN[table]))}")
    for table, value in settings.items():
        if image and table == TESTS:
            continue
        if table not in KNOWN:
            faults.add(table, f"not a table of the board's settings ({', '.join(sorted(KNOWN))})")
            continue
        if not isinstance(value, dict):
            faults.add(table, "must be a table")
            continue
        for key in value:
            if key not in KNOWN[table]:
                faults.add(f"{table}.{key}", "not a setting")
        for key in KNOWN[table] - set(value):
            if f"{table}.{key}" not in DEFAULTS:
                faults.add(f"{table}.{key}", "missing")


def integer(faults: Faults, setting: str, value: object, low: int, high: int) -> int | None:
    if isinstance(value, bool) or not isinstance(value, int):
        faults.add(setting, f"{value!r} is not a whole number")
        return None
    if not low <= value <= high:
        faults.add(setting, f"{value:#x} is outside {low:#x} to {high:#x}")
        return None
    return value


def boolean(faults: Faults, setting: str, value: object) -> bool | None:
    if not isinstance(value, bool):
        faults.add(setting, f"{value!r} is not true or false")
        return None
    return value


def guid(faults: Faults, setting: str, value: object) -> uuid.UUID | None:
    if not isinstance(value, str) or not GUID_TEXT.match(value):
        faults.add(setting, f"{value!r} is not a GUID (XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX)")
        return None
    return uuid.UUID(value)


def window_base(faults: Faults, value: object) -> int | None:
    base = integer(faults, "window.base", value, 0, FOUR_GIB - 1)
    if base is None:
        return None
    if base == 0 or base % PAGE:
        faults.add("window.base", f"{base:#x} is not a 4 KiB-aligned address above 0")
        return None
    if base + PAGE > FOUR_GIB:
        faults.add("window.base", f"{base:#x}: the window's page must lie below 4 GiB")
        return None
    return base


def fields(faults: Faults, setting: str, value: object, pattern: re.Pattern[str],
           form: str) -> list[int] | None:
    match = pattern.match(value) if isinstance(value, str) else None
    if match is None:
        faults.add(setting, f"{value!r} is not written {form}")
        return None
    return [int(part) for part in match.groups()]


def repair(faults: Faults, table: Table) -> Repair | None:
    date = fields(faults, "repair.date", table.get("date"), DATE_TEXT, "YYYY-MM-DD")
    time = fields(faults, "repair.time", table.get("time"), TIME_TEXT, "HH:MM:SS")
    zone = integer(faults, "repair.time_zone", table.get("time_zone"), -(1 << 15), (1 << 15) - 1)
    daylight = integer(faults, "repair.daylight", table.get("daylight"), 0, 0xFF)
    if daylight is not None and daylight & ~DAYLIGHT_BITS:
        faults.add("repair.daylight", f"{daylight:#x} sets bits EFI_TIME does not define "
                   "(1: adjust for daylight saving, 2: in daylight saving)")
        daylight = None
    if date is None or time is None or zone is None or daylight is None:
        return None
    year, month, day = date
    hour, minute, second = time
    return Repair(year=year, month=month, day=day, hour=hour, minute=minute, second=second,
                  time_zone=zone, daylight=daylight)


def version(faults: Faults, value: object) -> str | None:
    if not isinstance(value, str) or not VERSION_TEXT.fullmatch(value):
        faults.add("firmware_file.version", f"{value!r} is not a version of 1 to 32 letters, "
                   "digits and . _ + - (starting with a letter or digit)")
        return None
    return value


def module_version(faults: Faults, value: object) -> str | None:
    """The binary module's version, its INF's VERSION_STRING, which EDK II reads as a number."""
    if not isinstance(value, str) or not inf.DECIMAL_VERSION.fullmatch(value):
        faults.add("firmware_file.module_version",
                   f"{value!r} is not {inf.DECIMAL_VERSION_IN_WORDS}, in quotes; a longer text "
                   "for the version section goes in firmware_file.version")
        return None
    return value


def firmware_file(faults: Faults, table: Table) -> FirmwareFile | None:
    file_guid = guid(faults, "firmware_file.guid", table["guid"])
    decimal = module_version(faults, table["module_version"])
    text = version(faults, table["version"]) if "version" in table else decimal
    if file_guid is None or decimal is None or text is None:
        return None
    return FirmwareFile(guid=file_guid, version=text, module_version=decimal)


def cmos_byte(faults: Faults, setting: str, entry: object) -> CmosByte | None:
    if not isinstance(entry, dict) or set(entry) != {"bank", "index", "value"}:
        faults.add(setting, f"{entry!r} is not {{ bank = B, index = I, value = V }}")
        return None
    bank = integer(faults, setting + ".bank", entry["bank"], 0, 1)
    if bank is None:
        return None
    index = integer(faults, setting + ".index", entry["index"], 0, CMOS_BANK_SIZES[bank] - 1)
    value = integer(faults, setting + ".value", entry["value"], 0, 0xFF)
    if index is not None and bank == 0 and index in CMOS_CLOCK_REGISTERS:
        faults.add(setting + ".index", f"{index:#x} is a clock register, not CMOS memory")
        return None
    if index is None or value is None:
        return None
    return CmosByte(bank=bank, index=index, value=value)


def not_in_cmos(faults: Faults, setting: str, entry: Table) -> str | None:
    reason = entry.get(NOT_IN_CMOS)
    if set(entry) != {NOT_IN_CMOS} or not isinstance(reason, str) or \
            not REASON_TEXT.match(reason.strip()):
        faults.add(setting, f"{entry!r} is not {{ {NOT_IN_CMOS} = \"what the hook reads\" }} "
                   "(one line of text)")
        return None
    return reason.strip()


def health_triggers(faults: Faults, table: object,
                    members: list[str]) -> list[HealthTrigger] | None:
    """What makes each CMOS-health member answer TRUE, in the list's order: CMOS bytes, or the
    board's reason why none do."""
    setting = "tests.cmos_health_triggers"
    if not isinstance(table, dict):
        faults.add(setting, "must be a table of hook = [CMOS bytes]")
        return None
    for hook in table:
        if hook not in members:
            faults.add(f"{setting}.{hook}", "is not a member of CmosHealthHookList")
    triggers = []
    for hook in members:
        entries = table.get(hook)
        if isinstance(entries, dict):
            triggers.append(HealthTrigger(
                hook=hook, cmos=[], not_in_cmos=not_in_cmos(faults, f"{setting}.{hook}", entries)))
            continue
        if not isinstance(entries, list) or not entries:
            faults.add(f"{setting}.{hook}", "missing: the CMOS bytes that make it answer TRUE, "
                       f"or {{ {NOT_IN_CMOS} = \"why\" }}")
            continue
        # A byte refused is a fault added, so that the board is refused as a whole.
        found = [cmos_byte(faults, f"{setting}.{hook}", entry) for entry in entries]
        triggers.append(HealthTrigger(
            hook=hook, cmos=[byte for byte in found if byte is not None], not_in_cmos=None))
    return triggers
