# SPDX-License-Identifier: BSD-2-Clause-Patent
"""What the build takes from a checked board: the driver's header of its settings, the tests'
header of its hook lists and triggers, board.json for scripts, and board.cmake for the build."""

import dataclasses
import json
import uuid
from pathlib import Path
from typing import Any

from tools.board.records import Board


def guid_initialiser(value: uuid.UUID) -> str:
    fields = value.fields
    tail = value.bytes[8:]
    return (f"{{0x{fields[0]:08X}, 0x{fields[1]:04X}, 0x{fields[2]:04X}, "
            f"{{{', '.join(f'0x{b:02X}' for b in tail)}}}}}")


def settings_header(board: Board) -> str:
    name = board.name
    repair = board.repair
    reset_guid = guid_initialiser(board.platform_reset_guid)
    file_guid = guid_initialiser(board.firmware_file.guid)
    return f"""// The settings of the board "{name}", generated from its board.toml when the build
// was configured. Edit the board's file, not this one.
#pragma once

#include <stdint.h>

#include "platform/uefi/uefi_base.h"

// Where the chipset's register window lies when the driver is loaded.
inline constexpr uintptr_t BOARD_CHIPSET_MMIO_BASE = 0x{board.window_base:X};

// The GUID that opens the ResetData of the board's own platform-specific reset.
inline constexpr EFI_GUID BOARD_PLATFORM_RESET_GUID = {reset_guid};

// Whether start-up lets a cold reset ask for a full reset.
inline constexpr BOOLEAN BOARD_FULL_RESET_ENABLED = {"TRUE" if board.full_reset else "FALSE"};

// How many functions the Reset Notification protocol holds at once.
inline constexpr UINTN BOARD_RESET_NOTIFY_CAPACITY = {board.notify_capacity};

// What the clock check at load repairs the clock to.
inline constexpr UINT16 BOARD_RTC_REPAIR_YEAR = {repair.year};
inline constexpr UINT8 BOARD_RTC_REPAIR_MONTH = {repair.month};
inline constexpr UINT8 BOARD_RTC_REPAIR_DAY = {repair.day};
inline constexpr UINT8 BOARD_RTC_REPAIR_HOUR = {repair.hour};
inline constexpr UINT8 BOARD_RTC_REPAIR_MINUTE = {repair.minute};
inline constexpr UINT8 BOARD_RTC_REPAIR_SECOND = {repair.second};
inline constexpr INT16 BOARD_RTC_REPAIR_TIME_ZONE = {repair.time_zone};
inline constexpr UINT8 BOARD_RTC_REPAIR_DAYLIGHT = {repair.daylight};

// The name of the driver's firmware file in the board's flash.
inline constexpr EFI_GUID BOARD_FILE_GUID = {file_guid};
"""


def c_string(text: str) -> str:
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def tests_header(board: Board) -> str:
    """The tests' header: for a board read with its [tests], as only a host build reads it."""
    def names(members: list[str]) -> str:
        return ", ".join(f'"{member}"' for member in members)

    hooks = {hook_list: names(members) for hook_list, members in board.hook_lists.items()}
    if board.tests is None:
        raise ValueError(f"{board.settings_file}: [tests] was left unread, as for an image")
    rows = []
    for trigger in board.tests.cmos_health_triggers:
        bytes_ = ", ".join(f"{{{b.bank}, 0x{b.index:02X}, 0x{b.value:02X}}}"
                           for b in trigger.cmos)
        reason = c_string(trigger.not_in_cmos or "")
        rows.append(f"    {{\"{trigger.hook}\", {{{bytes_}}}, {reason}}},")
    rows_text = "\n".join(rows)
    name = board.name
    return f"""// What the tests know of the board "{name}" beyond its settings, generated from its
// board.toml and board_hooks.cpp when the build was configured.
#pragma once

#include <string_view>
#include <vector>

#include "sim/machine/cmos_preset.h"

namespace board {{

inline constexpr std::string_view kName = "{board.name}";
inline constexpr std::string_view kFileVersion = "{board.firmware_file.version}";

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


def as_json(board: Board) -> str:
    """board.json: the board's settings, hook lists and triggers (what the build compiles how
    is the build's own, not a setting of the board)."""
    described: dict[str, Any] = {
        "board": board.name,
        "directory": str(board.directory),
        "settings_file": str(board.settings_file),
        "hooks_source": str(board.hooks_source),
        "window_base": board.window_base,
        "platform_reset_guid": str(board.platform_reset_guid).upper(),
        "full_reset": board.full_reset,
        "notify_capacity": board.notify_capacity,
        "repair": dataclasses.asdict(board.repair),
        "firmware_file": {"guid": str(board.firmware_file.guid).upper(),
                          "version": board.firmware_file.version,
                          "module_version": board.firmware_file.module_version},
        "hook_lists": board.hook_lists,
    }
    if board.tests is not None:
        described["tests"] = dataclasses.asdict(board.tests)
    return json.dumps(described, indent=2) + "\n"


def as_cmake(board: Board) -> str:
    def quoted(value: object) -> str:
        return '"' + str(value).replace("\\", "\\\\").replace('"', '\\"') + '"'

    repair = board.repair
    return "\n".join([
        "# The board's settings as the build uses them; generated, do not edit.",
        f"set(CHIPSET_BOARD_NAME {quoted(board.name)})",
        f"set(CHIPSET_BOARD_HOOKS_SOURCE {quoted(board.hooks_source)})",
        f"set(CHIPSET_BOARD_FILE_GUID {str(board.firmware_file.guid).upper()})",
        f"set(CHIPSET_BOARD_FILE_VERSION {quoted(board.firmware_file.version)})",
        f"set(CHIPSET_BOARD_MODULE_VERSION {board.firmware_file.module_version})",
        f"set(CHIPSET_BOARD_REPAIR_DATE {repair.year:04}-{repair.month:02}-{repair.day:02})",
        "# The files that define the hooks a list may hold: the board's source and the driver's.",
        "set(CHIPSET_INSTRUMENTED_SOURCES",
        *(f"    {quoted(source)}" for source in board.instrumented_sources),
        ")",
        "",
    ])


def write_if_changed(path: Path, text: str) -> None:
    """Writes the file unless it holds the text already, so that a new configure rebuilds
    nothing."""
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.is_file() or path.read_text() != text:
        path.write_text(text)
