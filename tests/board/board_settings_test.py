#!/usr/bin/env python3
"""The board checker on boards of its own: the boards in the tree pass, and each fault of a
setting or a hook list is refused with a line that names the file and the setting."""

import re
import shutil
import tempfile
import unittest
from pathlib import Path

from tools.board import board_settings

ROOT = Path(__file__).resolve().parents[2]
HEADERS = [ROOT / "reset" / "reset_hooks.h", ROOT / "rtc" / "rtc_hooks.h"]


def board_from(source, settings_edit=None, hooks_edit=None):
    """A copy of a board in the tree, with one setting or one line of its hooks changed."""
    folder = Path(tempfile.mkdtemp(prefix="board-")) / source
    shutil.copytree(ROOT / "boards" / source, folder)
    for name, edit in ((board_settings.SETTINGS_FILE, settings_edit),
                       (board_settings.HOOKS_SOURCE, hooks_edit)):
        if edit is not None:
            path = folder / name
            old, new = edit
            text = path.read_text()
            changed = re.sub(old, new, text, count=1, flags=re.M)
            assert changed != text, f"{old!r} not found in {name}"
            path.write_text(changed)
    return folder


class BoardsInTheTree(unittest.TestCase):
    def test_pass_with_their_settings_and_lists(self):
        for name in ("reference", "example"):
            with self.subTest(board=name):
                board, faults = board_settings.read_board(ROOT / "boards" / name, HEADERS)
                self.assertEqual(faults, [])
                self.assertEqual(board["board"], name)
                self.assertEqual(len(board["tests"]["cmos_health_triggers"]),
                                 len(board["hook_lists"]["CmosHealthHookList"]))

    def test_the_example_changes_every_setting_of_the_reference(self):
        reference, _ = board_settings.read_board(ROOT / "boards" / "reference", HEADERS)
        example, _ = board_settings.read_board(ROOT / "boards" / "example", HEADERS)
        for setting in ("window_base", "platform_reset_guid", "full_reset", "notify_capacity",
                        "firmware_file"):
            self.assertNotEqual(reference[setting], example[setting], setting)
        for field, value in reference["repair"].items():
            self.assertNotEqual(value, example["repair"][field], f"repair.{field}")
        for name, members in reference["hook_lists"].items():
            self.assertNotEqual(members, example["hook_lists"][name], name)

    def test_the_notification_table_takes_any_capacity_its_page_holds(self):
        for capacity in (1, board_settings.NOTIFY_CAPACITY_MAX):
            with self.subTest(capacity=capacity):
                board = board_from("reference", settings_edit=(
                    "^notify_capacity = .*$", f"notify_capacity = {capacity}"))
                result, faults = board_settings.read_board(board, HEADERS)
                self.assertEqual(faults, [])
                self.assertEqual(result["notify_capacity"], capacity)
                self.assertIn(f"BOARD_RESET_NOTIFY_CAPACITY = {capacity};",
                              board_settings.settings_header(result))


# (what is changed, in board.toml or board_hooks.cpp, the setting named, the reason's words)
SETTING_FAULTS = [
    (("^base = .*$", "base = 0x12345010"), "window.base", "not a 4 KiB-aligned address"),
    (("^base = .*$", "base = 0"), "window.base", "not a 4 KiB-aligned address"),
    (("^base = .*$", "base = 0x100000000"), "window.base", "outside"),
    (("^base = (.*)$", 'base = "\\1"'), "window.base", "not a whole number"),
    (('platform_reset_guid = ".*"', 'platform_reset_guid = "12345678-1234-1234-1234"'),
     "reset.platform_reset_guid", "not a GUID"),
    (("^full_reset = .*$", 'full_reset = "no"'), "reset.full_reset", "not true or false"),
    (("^notify_capacity = .*$", "notify_capacity = 0"), "reset.notify_capacity", "outside"),
    (("^notify_capacity = .*$", "notify_capacity = 257"), "reset.notify_capacity", "outside"),
    (("^notify_capacity = .*$", "notify_capacity = true"), "reset.notify_capacity",
     "not a whole number"),
    (("^notify_capacity = .*$", "# no capacity"), "reset.notify_capacity", "missing"),
    (('date = ".*"', 'date = "2022-1-1"'), "repair.date", "YYYY-MM-DD"),
    (('^time = ".*"', 'time = "7:00"'), "repair.time", "HH:MM:SS"),
    (("^time_zone = .*$", 'time_zone = "UTC"'), "repair.time_zone", "not a whole number"),
    (("^daylight = .*$", "daylight = 4"), "repair.daylight", "bits EFI_TIME does not define"),
    (('^guid = ".*"', 'guid = "not-a-guid"'), "firmware_file.guid", "not a GUID"),
    (('version = ".*"', 'version = "1 0"'), "firmware_file.version", "not a version"),
    (('version = ".*"', 'version = ""'), "firmware_file.version", "not a version"),
    (("^base = ", "size = 4096\nbase = "), "window.size", "not a setting"),
    (("^daylight = .*$", "# no daylight"), "repair.daylight", "missing"),
    (("^\\[window\\]", "[windows]\nbase = 1\n[window]"), "windows", "not a table"),
    (("bank = 1, index = 0x9F", "bank = 0, index = 0x0B"),
     "tests.cmos_health_triggers.CmosMarkerHook.index", "clock register"),
    (("bank = 1", "bank = 2"), "tests.cmos_health_triggers.CmosMarkerHook.bank", "outside"),
    (("cmos_health_triggers.CmosMarkerHook", "cmos_health_triggers.OtherHook"),
     "tests.cmos_health_triggers.OtherHook", "not a member of CmosHealthHookList"),
]

HOOK_FAULTS = [
    (("CmosMarkerHook, nullptr", "CmosMarkHook, nullptr"), "CmosHealthHookList",
     "names CmosMarkHook, which the board does not define"),
    (("PreSleepHook, nullptr", "PreSleepHook"), "PreSleepHookList", "must end with nullptr"),
    (("CapsulePendingHook, ResetPostCodeHook", "CapsulePendingHook, nullptr, ResetPostCodeHook"),
     "ResetHookList", "a null member would end the list there"),
    (("^const RTC_INIT_HOOK RtcInitHookList.*$", ""), "RtcInitHookList", "found 0"),
]


class BrokenBoards(unittest.TestCase):
    def refused(self, board):
        result, faults = board_settings.read_board(board, HEADERS)
        self.assertIsNone(result)
        return faults

    def test_each_fault_names_the_file_and_the_setting(self):
        cases = ([(board_settings.SETTINGS_FILE, case) for case in SETTING_FAULTS] +
                 [(board_settings.HOOKS_SOURCE, case) for case in HOOK_FAULTS])
        for file, (edit, setting, reason) in cases:
            with self.subTest(file=file, setting=setting, edit=edit[1]):
                edits = {"settings_edit" if file == board_settings.SETTINGS_FILE
                         else "hooks_edit": edit}
                board = board_from("reference", **edits)
                faults = self.refused(board)
                prefix = f"{board / file}: {setting}: "
                self.assertTrue(any(line.startswith(prefix) and reason in line
                                    for line in faults), faults)

    def test_a_hook_the_board_defines_is_a_member_it_may_name(self):
        board = board_from("reference", hooks_edit=(
            "^const CMOS_HEALTH_HOOK CmosHealthHookList.*$",
            "BOOLEAN OwnHook() { return FALSE; }\n"
            "const CMOS_HEALTH_HOOK CmosHealthHookList[] = {OwnHook, CmosMarkerHook, nullptr};"))
        faults = self.refused(board)  # OwnHook has no trigger yet: that is the only fault
        self.assertEqual(len(faults), 1, faults)
        self.assertIn("tests.cmos_health_triggers.OwnHook: missing", faults[0])

    def test_a_folder_without_the_two_files_is_not_a_board(self):
        folder = Path(tempfile.mkdtemp(prefix="board-"))
        (folder / "board.toml").write_text("")
        faults = self.refused(folder)
        self.assertEqual(faults, [f"{folder / 'board_hooks.cpp'}: missing: a board folder holds "
                                  "board.toml and board_hooks.cpp"])

    def test_nothing_is_written_for_a_refused_board(self):
        board = board_from("reference", settings_edit=("^base = .*$", "base = 0x10"))
        out = Path(tempfile.mkdtemp(prefix="board-out-"))
        status = board_settings.main(["--board", str(board), "--header", str(out / "h.h"),
                                      "--json", str(out / "b.json")] +
                                     [f"--hook-header={header}" for header in HEADERS])
        self.assertEqual(status, 1)
        self.assertEqual(list(out.iterdir()), [])


if __name__ == "__main__":
    unittest.main()
