#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The release's integration text: the constants read from C++ declarations of each form the
driver uses (numbers in braces or not, an OR of names, a GUID, a UTF-16 name, a record's size),
the template filled from them and a board's board.json in each format, and a template naming
what nothing gives refused with every such name."""

import tempfile
import unittest
import uuid
from pathlib import Path

from tools.release import driver_constants, integration_text

SOURCE = """\
inline constexpr IoRegister8 CMOS_INDEX = {0x70};
inline constexpr CmosRegister CMOS_REPAIR_MARKER{0x50};
inline constexpr uint32_t PM_TIMER_FREQUENCY_HZ = 3579545;
inline constexpr UINT32 ONE = 0x1;
inline constexpr UINT32 FOUR = 0x4u;
inline constexpr UINT32 BOTH =
    ONE | FOUR;
inline constexpr EFI_GUID SomeGuid = {
    0x9D0DA369, 0x540B, 0x46F8, {0x85, 0xA0, 0x2B, 0x5F, 0x2C, 0x30, 0x1E, 0x15}};
inline constexpr CHAR16 EfiTimeVariableName[] = u"EfiTime";
static_assert(sizeof(TimeZoneRecord) == 3);
constexpr uint32_t WithSleepType(uint32_t Pm1Cnt, uint32_t SleepType) {
  return Pm1Cnt;
}
"""
BOARD = {
    "board": "mine", "directory": "/x", "settings_file": "/x/board.toml",
    "hooks_source": "/x/board_hooks.cpp", "window_base": 0xFED90000,
    "platform_reset_guid": "B6C746F8-CD36-4C46-AE0A-D9AE74276D33", "full_reset": True,
    "notify_capacity": 8,
    "repair": {"year": 2025, "month": 3, "day": 7, "hour": 6, "minute": 30, "second": 5,
               "time_zone": -60, "daylight": 1},
    "firmware_file": {"guid": "99e6f7e3-4465-448c-a744-678fbc64e0ab", "version": "2.3-rc1"},
    "hook_lists": {"ResetHookList": ["CapsulePendingHook", "MineHook"], "RtcInitHookList": []},
}


class ConstantsTest(unittest.TestCase):
    def test_each_form_of_declaration_is_read(self) -> None:
        with tempfile.TemporaryDirectory() as temp:
            path = Path(temp) / "registers.h"
            path.write_text(SOURCE)
            read = driver_constants.read([path])
        self.assertEqual(read, {
            "CMOS_INDEX": 0x70, "CMOS_REPAIR_MARKER": 0x50, "PM_TIMER_FREQUENCY_HZ": 3579545,
            "ONE": 1, "FOUR": 4, "BOTH": 5,
            "SomeGuid": uuid.UUID("9D0DA369-540B-46F8-85A0-2B5F2C301E15"),
            "EfiTimeVariableName": "EfiTime", "sizeof(TimeZoneRecord)": 3})


class FillTest(unittest.TestCase):
    def test_values_take_their_forms(self) -> None:
        values = dict(integration_text.board_values(BOARD), PORT=0xCF9, CODE=0x5, SIZE=16)
        cases = [("{{PORT}} {{CODE}} {{SIZE:d}}", "0xCF9 0x05 16"),
                 ("{{board.window_base}}", "0xFED90000"),
                 ("{{board.firmware_file.guid}}", "99E6F7E3-4465-448C-A744-678FBC64E0AB"),
                 ("{{ board.firmware_file.version }}", "2.3-rc1"),
                 ("{{board.platform_reset_guid}}", "B6C746F8-CD36-4C46-AE0A-D9AE74276D33"),
                 ("{{board.full_reset}} {{board.notify_capacity:d}}", "yes 8"),
                 ("{{board.repair.date}} {{board.repair.time}}", "2025-03-07 06:30:05"),
                 ("{{board.repair.time_zone:d}}", "-60"),
                 ("{{hooks.ResetHookList}}", "`CapsulePendingHook`, `MineHook`"),
                 ("{{hooks.RtcInitHookList}}", "none (the list is empty)"),
                 ("{ {PORT} } stays", "{ {PORT} } stays")]
        for template, text in cases:
            with self.subTest(template):
                self.assertEqual(integration_text.fill(template, values), text)

    def test_what_nothing_gives_is_refused_by_every_name(self) -> None:
        values = integration_text.board_values(BOARD)
        for template in ["{{board.directory}} and {{NOWHERE}}", "{{board.tests}}"]:
            with self.subTest(template), self.assertRaisesRegex(
                    integration_text.TemplateError, "names what nothing gives"):
                integration_text.fill(template, values)
        with self.assertRaisesRegex(integration_text.TemplateError, "NOWHERE, board.directory"):
            integration_text.fill("{{board.directory}} {{NOWHERE}}", values)

    def test_values_given_on_the_command_line(self) -> None:
        self.assertEqual(integration_text.given(
            ["A=1E5668E2-8481-11D4-BCF1-0080C73C8881", "B=0x10", "C=12", "D=some text"]),
            {"A": uuid.UUID("1E5668E2-8481-11D4-BCF1-0080C73C8881"), "B": 16, "C": 12,
             "D": "some text"})


if __name__ == "__main__":
    unittest.main()
