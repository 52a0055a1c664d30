#!/usr/bin/env python3
"""Reads a board's folder, checks every setting in it, and writes what the build takes from it.

    board_settings.py --board DIR --hook-header reset/reset_hooks.h --hook-header rtc/rtc_hooks.h
                      --driver-dir reset --driver-dir rtc ... [--image]
                      --header OUT/board/board_settings.h --tests-header OUT/board/board_tests.h
                      --json OUT/board.json --cmake OUT/board.cmake

A board folder holds board.toml (the settings) and board_hooks.cpp (the board's own hooks and
the four hook lists). What is checked here is the form of each setting, the window's place, and
that every member of a hook list is a function the board defines or one of the driver's own
hooks (declared in the hook headers). Whether the repair defaults are a time the clock accepts
is left to the driver's own validation, which the build compiles right after this step.

The driver's hooks are looked for in the sources of the driver's folders: the files that define
them, with the board's source, are the ones the host build instruments (board.cmake's
CHIPSET_INSTRUMENTED_SOURCES), so that a hook the headers declare and no source defines is
refused rather than left out of the tests. With --image the [tests] table, which only the
tests read, is not read at all.

Exit status 1, with one line per fault naming the file and the setting, when anything is wrong;
nothing is written then. What the board may do but should know of (a reset list whose capsule
test is not first) is printed on the standard output, one line each. Outputs whose contents did
not change are left untouched, so that a new configure rebuilds nothing.
"""

import argparse
import json
import re
import sys
import tomllib
import uuid
from pathlib import Path

SETTINGS_FILE = "board.toml"
HOOKS_SOURCE = "board_hooks.cpp"

# The hook lists a board defines, with the type of their members.
HOOK_LISTS = {
    "ResetHookList": "RESET_HOOK",
    "PreSleepHookList": "PRE_SLEEP_HOOK",
    "RtcInitHookList": "RTC_INIT_HOOK",
    "CmosHealthHookList": "CMOS_HEALTH_HOOK",
}

# Every setting, by table: the check that turns the TOML value into what the build uses.
PAGE = 0x1000
FOUR_GIB = 1 << 32
GUID_TEXT = re.compile(r"^[0-9A-Fa-f]{8}-([0-9A-Fa-f]{4}-){3}[0-9A-Fa-f]{12}$")
DATE_TEXT = re.compile(r"^(\d{4})-(\d{2})-(\d{2})$")
TIME_TEXT = re.compile(r"^(\d{2}):(\d{2}):(\d{2})$")
# The firmware file's version section and the build's files carry it as it stands.
VERSION_TEXT = re.compile(r"^[0-9A-Za-z][0-9A-Za-z._+-]{0,31}$")
# EFI_TIME's Daylight bits: EFI_TIME_ADJUST_DAYLIGHT and EFI_TIME_IN_DAYLIGHT.
DAYLIGHT_BITS = 0x03
CMOS_BANK_SIZES = {0: 0x80, 1: 0x100}
# The Reset Notification protocol's table: a function pointer a place in the image's data, so
# that 256 of them (2 KiB) still leave the data in its one runtime page.
NOTIFY_CAPACITY_MAX = 256
# Bank 0 below 0x0E holds the clock's registers, and 0x32 its century: not CMOS memory.
CMOS_CLOCK_REGISTERS = set(range(0x0E)) | {0x32}


class Faults:
    """The faults found, each as the line that reports it."""

    def __init__(self, path):
        self.path = path
        self.lines = []

    def add(self, setting, message):
        self.lines.append(f"{self.path}: {setting}: {message}")


def integer(faults, setting, value, low, high):
    if isinstance(value, bool) or not isinstance(value, int):
        faults.add(setting, f"{value!r} is not a whole number")
        return None
    if not low <= value <= high:
        faults.add(setting, f"{value:#x} is outside {low:#x} to {high:#x}")
        return None
    return value


def guid(faults, setting, value):
    if not isinstance(value, str) or not GUID_TEXT.match(value):
        faults.add(setting, f"{value!r} is not a GUID (XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX)")
        return None
    return uuid.UUID(value)


def window_base(faults, value):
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


def fields(faults, setting, value, pattern, form):
    if not isinstance(value, str) or not pattern.match(value):
        faults.add(setting, f"{value!r} is not written {form}")
        return None
    return [int(part) for part in pattern.match(value).groups()]


def repair(faults, table):
    date = fields(faults, "repair.date", table.get("date"), DATE_TEXT, "YYYY-MM-DD")
    time = fields(faults, "repair.time", table.get("time"), TIME_TEXT, "HH:MM:SS")
    zone = integer(faults, "repair.time_zone", table.get("time_zone"), -(1 << 15), (1 << 15) - 1)
    daylight = integer(faults, "repair.daylight", table.get("daylight"), 0, 0xFF)
    if daylight is not None and daylight & ~DAYLIGHT_BITS:
        faults.add("repair.daylight", f"{daylight:#x} sets bits EFI_TIME does not define "
                   "(1: adjust for daylight saving, 2: in daylight saving)")
        daylight = None
    if None in (date, time, zone, daylight):
        return None
    year, month, day = date
    hour, minute, second = time
    return dict(year=year, month=month, day=day, hour=hour, minute=minute, second=second,
                time_zone=zone, daylight=daylight)


def version(faults, value):
    if not isinstance(value, str) or not VERSION_TEXT.match(value):
        faults.add("firmware_file.version", f"{value!r} is not a version of 1 to 32 letters, "
                   "digits and . _ + - (starting with a letter or digit)")
        return None
    return value


# The expected tables and keys; anything else in the file is refused, never ignored.
KNOWN = {
    "window": {"base"},
    "reset": {"platform_reset_guid", "full_reset", "notify_capacity"},
    "repair": {"date", "time", "time_zone", "daylight"},
    "firmware_file": {"guid", "version"},
    "tests": {"cmos_health_triggers"},
}
# Read by the tests alone: the image build leaves it unread.
TESTS = "tests"


def unknown_keys(faults, settings, image):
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
            faults.add(f"{table}.{key}", "missing")


# The board's hook source, read as far as the lists and the functions it defines.
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
LIST = r"\bconst\s+{type}\s+{name}\s*\[\s*\]\s*=\s*\{{([^{{}}]*)\}}\s*;"
DEFINITION = re.compile(r"\b([A-Za-z_]\w*)\s*\([^()]*\)\s*(?:noexcept\s*)?\{")
DECLARATION = re.compile(r"\b([A-Za-z_]\w*)\s*\([^()]*\)\s*;")
IDENTIFIER = re.compile(r"^[A-Za-z_]\w*$")


def without_comments(text):
    return COMMENT.sub(" ", text)


def driver_hooks(headers):
    """The functions the driver's hook headers declare: the hooks a board may name."""
    names = set()
    for header in headers:
        names.update(DECLARATION.findall(without_comments(header.read_text())))
    return names


def hook_sources(headers, driver_dirs):
    """The driver's sources that define the hooks its headers declare, and the faults of the
    hooks that none defines: a hook defined elsewhere (in a header, or in the access layer,
    which the instrumentation leaves out) would run unseen by the tests."""
    defined = {}
    for folder in driver_dirs:
        for source in sorted(Path(folder).glob("*.cpp")):
            for name in DEFINITION.findall(without_comments(source.read_text())):
                defined.setdefault(name, set()).add(source)
    sources, faults = set(), []
    for header in headers:
        for hook in sorted(set(DECLARATION.findall(without_comments(header.read_text())))):
            if hook in defined:
                sources |= defined[hook]
            else:
                folders = ", ".join(f"{Path(folder).name}/" for folder in driver_dirs)
                faults.append(f"{header}: {hook}: declared as a driver hook, but no source of "
                              f"{folders} defines it (the host build instruments only those, "
                              "for the tests to see the hook run)")
    return sorted(str(source) for source in sources), faults


def hook_lists(faults, source, provided):
    text = without_comments(source.read_text())
    defined = set(DEFINITION.findall(text))
    lists = {}
    for name, member_type in HOOK_LISTS.items():
        found = re.findall(LIST.format(type=member_type, name=name), text)
        if len(found) != 1:
            faults.add(name, f"must be defined once, as const {member_type} {name}[] = {{..., "
                       f"nullptr}}; found {len(found)}")
            continue
        members = [member.strip() for member in found[0].split(",")]
        if members and members[-1] == "":
            members.pop()  # a trailing comma
        if not members or members[-1] != "nullptr":
            faults.add(name, "must end with nullptr")
            continue
        members.pop()
        for member in members:
            if not IDENTIFIER.match(member) or member in ("nullptr", "NULL"):
                faults.add(name, f"{member!r} is not the name of a hook (a null member would "
                           "end the list there)")
            elif member not in defined and member not in provided:
                faults.add(name, f"names {member}, which the board does not define and the "
                           f"driver does not provide ({', '.join(sorted(provided))})")
        lists[name] = members
    return lists


def cmos_byte(faults, setting, entry):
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
    if None in (index, value):
        return None
    return dict(bank=bank, index=index, value=value)


# A trigger the board cannot write as CMOS bytes (the hook reads a GPIO, say) is stated so, with
# the board's reason, which the trigger's test gives as it skips.
NOT_IN_CMOS = "not_in_cmos"
REASON_TEXT = re.compile(r"^[^\x00-\x1F\x7F]+$")


def not_in_cmos(faults, setting, entry):
    reason = entry.get(NOT_IN_CMOS)
    if set(entry) != {NOT_IN_CMOS} or not isinstance(reason, str) or \
            not REASON_TEXT.match(reason.strip()):
        faults.add(setting, f"{entry!r} is not {{ {NOT_IN_CMOS} = \"what the hook reads\" }} "
                   "(one line of text)")
        return None
    return reason.strip()


def health_triggers(faults, table, members):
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
            triggers.append(dict(hook=hook, cmos=[],
                                 not_in_cmos=not_in_cmos(faults, f"{setting}.{hook}", entries)))
            continue
        if not isinstance(entries, list) or not entries:
            faults.add(f"{setting}.{hook}", "missing: the CMOS bytes that make it answer TRUE, "
                       f"or {{ {NOT_IN_CMOS} = \"why\" }}")
            continue
        triggers.append(dict(hook=hook, cmos=[cmos_byte(faults, f"{setting}.{hook}", entry)
                                              for entry in entries], not_in_cmos=None))
    return triggers


def read_board(board, headers, driver_dirs, image=False):
    """The board's settings as the build uses them, or the lines of the faults found. For an
    image build (image), the settings only the tests read are left unread."""
    settings_path = board / SETTINGS_FILE
    source = board / HOOKS_SOURCE
    faults = Faults(settings_path)
    for path in (settings_path, source):
        if not path.is_file():
            return None, [f"{path}: missing: a board folder holds {SETTINGS_FILE} and "
                          f"{HOOKS_SOURCE}"]
    try:
        settings = tomllib.loads(settings_path.read_text())
    except tomllib.TOMLDecodeError as error:
        return None, [f"{settings_path}: {error}"]
    unknown_keys(faults, settings, image)
    if faults.lines:
        return None, faults.lines

    full_reset = settings["reset"]["full_reset"]
    if not isinstance(full_reset, bool):
        faults.add("reset.full_reset", f"{full_reset!r} is not true or false")
    result = dict(
        board=board.name,
        directory=str(board),
        settings_file=str(settings_path),
        hooks_source=str(source),
        window_base=window_base(faults, settings["window"]["base"]),
        platform_reset_guid=guid(faults, "reset.platform_reset_guid",
                                 settings["reset"]["platform_reset_guid"]),
        full_reset=full_reset,
        notify_capacity=integer(faults, "reset.notify_capacity",
                                settings["reset"]["notify_capacity"], 1, NOTIFY_CAPACITY_MAX),
        repair=repair(faults, settings["repair"]),
        firmware_file=dict(guid=guid(faults, "firmware_file.guid",
                                     settings["firmware_file"]["guid"]),
                           version=version(faults, settings["firmware_file"]["version"])),
    )
    hooks = Faults(source)
    lists = hook_lists(hooks, source, driver_hooks(headers))
    result["hook_lists"] = lists
    if "CmosHealthHookList" in lists and not image:
        result["tests"] = dict(cmos_health_triggers=health_triggers(
            faults, settings[TESTS]["cmos_health_triggers"], lists["CmosHealthHookList"]))
    driver_sources, undefined = hook_sources(headers, driver_dirs)
    result["instrumented_sources"] = [str(source)] + driver_sources
    lines = faults.lines + hooks.lines + undefined
    return (None, lines) if lines else (result, [])


CAPSULE_HOOK = "CapsulePendingHook"


def notices(board):
    """What the board may do and its maker should know of: where the reset list leaves the
    capsule test, which ends a reset with a capsule pending in its capsule course."""
    path = board["hooks_source"]
    resets = board["hook_lists"]["ResetHookList"]
    if CAPSULE_HOOK not in resets:
        return [f"{path}: ResetHookList: no {CAPSULE_HOOK}: no capsule course at the hook; a "
                "warm reset with a capsule pending then prepares the capsule sleep on the warm "
                "path and returns, and a shutdown powers off without the capsule course"]
    before = resets[:resets.index(CAPSULE_HOOK)]
    if before:
        return [f"{path}: ResetHookList: {CAPSULE_HOOK} is not first: {', '.join(before)} "
                "run before it, so before the capsule course of a reset with a capsule pending"]
    return []


def guid_initialiser(value):
    fields_ = value.fields
    tail = value.bytes[8:]
    return (f"{{0x{fields_[0]:08X}, 0x{fields_[1]:04X}, 0x{fields_[2]:04X}, "
            f"{{{', '.join(f'0x{b:02X}' for b in tail)}}}}}")


def settings_header(board):
    name = board["board"]
    repair_ = board["repair"]
    reset_guid = guid_initialiser(board["platform_reset_guid"])
    file_guid = guid_initialiser(board["firmware_file"]["guid"])
    return f"""// The settings of the board "{name}", generated from its board.toml when the build
// was configured. Edit the board's file, not this one.
#pragma once

#include <stdint.h>

#include "platform/uefi/uefi_base.h"

// Where the chipset's register window lies when the driver is loaded.
inline constexpr uintptr_t BOARD_CHIPSET_MMIO_BASE = 0x{board["window_base"]:X};

// The GUID that opens the ResetData of the board's own platform-specific reset.
inline constexpr EFI_GUID BOARD_PLATFORM_RESET_GUID = {reset_guid};

// Whether start-up lets a cold reset ask for a full reset.
inline constexpr BOOLEAN BOARD_FULL_RESET_ENABLED = {"TRUE" if board["full_reset"] else "FALSE"};

// How many functions the Reset Notification protocol holds at once.
inline constexpr UINTN BOARD_RESET_NOTIFY_CAPACITY = {board["notify_capacity"]};

// What the clock check at load repairs the clock to.
inline constexpr UINT16 BOARD_RTC_REPAIR_YEAR = {repair_["year"]};
inline constexpr UINT8 BOARD_RTC_REPAIR_MONTH = {repair_["month"]};
inline constexpr UINT8 BOARD_RTC_REPAIR_DAY = {repair_["day"]};
inline constexpr UINT8 BOARD_RTC_REPAIR_HOUR = {repair_["hour"]};
inline constexpr UINT8 BOARD_RTC_REPAIR_MINUTE = {repair_["minute"]};
inline constexpr UINT8 BOARD_RTC_REPAIR_SECOND = {repair_["second"]};
inline constexpr INT16 BOARD_RTC_REPAIR_TIME_ZONE = {repair_["time_zone"]};
inline constexpr UINT8 BOARD_RTC_REPAIR_DAYLIGHT = {repair_["daylight"]};

// The name of the driver's firmware file in the board's flash.
inline constexpr EFI_GUID BOARD_FILE_GUID = {file_guid};
"""


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def tests_header(board):
    def names(members):
        return ", ".join(f'"{member}"' for member in members) or ""

    name = board["board"]
    hooks = {hook_list: names(members) for hook_list, members in board["hook_lists"].items()}
    triggers = board["tests"]["cmos_health_triggers"]
    rows = []
    for trigger in triggers:
        bytes_ = ", ".join(f"{{{b['bank']}, 0x{b['index']:02X}, 0x{b['value']:02X}}}"
                           for b in trigger["cmos"])
        reason = c_string(trigger["not_in_cmos"] or "")
        rows.append(f"    {{\"{trigger['hook']}\", {{{bytes_}}}, {reason}}},")
    rows_text = "\n".join(rows)
    return f"""// What the tests know of the board "{name}" beyond its settings, generated from its
// board.toml and board_hooks.cpp when the build was configured.
#pragma once

#include <string_view>
#include <vector>

#include "sim/machine/cmos_preset.h"

namespace board {{

inline constexpr std::string_view kName = "{name}";
inline constexpr std::string_view kFileVersion = "{board["firmware_file"]["version"]}";

// The members of each hook list, by name, in the list's order.
inline const std::vector<std::string_view> kResetHooks = {{{hooks["ResetHookList"]}}};
inline const std::vector<std::string_view> kPreSleepHooks = {{{hooks["PreSleepHookList"]}}};
inline const std::vector<std::string_view> kRtcInitHooks = {{{hooks["RtcInitHookList"]}}};
inline const std::vector<std::string_view> kCmosHealthHooks = {{{hooks["CmosHealthHookList"]}}};

// For each member of CmosHealthHookList, in order: the CMOS bytes that make it answer TRUE, or
// none and the board's reason why no CMOS bytes do.
struct HealthTrigger {{
  std::string_view Hook;
  std::vector<sim::CmosPreset> Cmos;
  std::string_view NotInCmos;
}};
inline const std::vector<HealthTrigger> kCmosHealthTriggers = {{
{rows_text}
}};

}} // namespace board
"""


def as_json(board):
    def plain(value):
        if isinstance(value, uuid.UUID):
            return str(value).upper()
        if isinstance(value, dict):
            return {key: plain(item) for key, item in value.items()}
        if isinstance(value, list):
            return [plain(item) for item in value]
        return value

    # What the build compiles how is the build's own, not a setting of the board.
    described = {key: value for key, value in board.items() if key != "instrumented_sources"}
    return json.dumps(plain(described), indent=2) + "\n"


def as_cmake(board):
    def quoted(value):
        return '"' + str(value).replace("\\", "\\\\").replace('"', '\\"') + '"'

    return "\n".join([
        "# The board's settings as the build uses them; generated, do not edit.",
        f"set(CHIPSET_BOARD_NAME {quoted(board['board'])})",
        f"set(CHIPSET_BOARD_HOOKS_SOURCE {quoted(board['hooks_source'])})",
        f"set(CHIPSET_BOARD_FILE_GUID {str(board['firmware_file']['guid']).upper()})",
        f"set(CHIPSET_BOARD_FILE_VERSION {quoted(board['firmware_file']['version'])})",
        f"set(CHIPSET_BOARD_WINDOW_BASE 0x{board['window_base']:X})",
        "set(CHIPSET_BOARD_REPAIR_DATE {year:04}-{month:02}-{day:02})".format(**board["repair"]),
        "# The files that define the hooks a list may hold: the board's source and the driver's.",
        "set(CHIPSET_INSTRUMENTED_SOURCES",
        *(f"    {quoted(source)}" for source in board["instrumented_sources"]),
        ")",
        "",
    ])


def write_if_changed(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.is_file() or path.read_text() != text:
        path.write_text(text)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--board", required=True, type=Path)
    parser.add_argument("--hook-header", action="append", default=[], type=Path)
    parser.add_argument("--driver-dir", action="append", required=True, type=Path)
    parser.add_argument("--image", action="store_true",
                        help="for the image build: leave the settings only the tests read")
    parser.add_argument("--header", type=Path)
    parser.add_argument("--tests-header", type=Path)
    parser.add_argument("--json", type=Path)
    parser.add_argument("--cmake", type=Path)
    args = parser.parse_args(argv)

    board, faults = read_board(args.board.resolve(), args.hook_header, args.driver_dir,
                               args.image)
    if faults:
        print("\n".join(faults), file=sys.stderr)
        return 1
    for line in notices(board):
        print(line)
    for path, make in ((args.header, settings_header), (args.tests_header, tests_header),
                       (args.json, as_json), (args.cmake, as_cmake)):
        if path is not None:
            write_if_changed(path, make(board))
    return 0


if __name__ == "__main__":
    sys.exit(main())
