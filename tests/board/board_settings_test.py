#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The board checker on boards of its own: the boards in the tree pass, each fault of a
setting or a hook list is refused with a line that names the file and the setting, what a board
may do but should know of is noted, and the files that define the driver's hooks are found."""

import dataclasses
import re
import shutil
import tempfile
import unittest
from pathlib import Path

from tools.board import board_settings, hook_scan, settings, writers
from tools.board.records import Board

ROOT = Path(__file__).resolve().parents[2]
HEADERS = [ROOT / "reset" / "reset_hooks.h", ROOT / "rtc" / "rtc_hooks.h"]
DRIVER_DIRS = [ROOT / folder for folder in ("driver", "reset", "rtc", "metronome")]


def read(board: Path, image: bool = False) -> tuple[Board | None, list[str]]:
    return board_settings.read_board(board, HEADERS, DRIVER_DIRS, image)


Edit = tuple[str, str]  # a regular expression and what replaces its first match


def board_from(source: str, settings_edit: Edit | None = None,
               hooks_edit: Edit | None = None) -> Path:
    """A copy of a board in the tree, with one setting or one line of its hooks changed."""
    folder = Path(tempfile.mkdtemp(prefix="board-")) / source
    shutil.copytree(ROOT / "boards" / source, folder)
    for name, edit in ((settings.SETTINGS_FILE, settings_edit),
                       (hook_scan.HOOKS_SOURCE, hooks_edit)):
        if edit is not None:
            path = folder / name
            old, new = edit
            text = path.read_text()
            changed = re.sub(old, new, text, count=1, flags=re.M)
            assert changed != text, f"{old!r} not found in {name}"
            path.write_text(changed)
    return folder


class BoardsInTheTree(unittest.TestCase):
    def test_pass_with_their_settings_and_lists(self) -> None:
        for name in ("reference", "example"):
            with self.subTest(board=name):
                board, faults = read(ROOT / "boards" / name)
                self.assertEqual(faults, [])
                assert board is not None and board.tests is not None
                self.assertEqual(board.name, name)
                self.assertEqual(len(board.tests.cmos_health_triggers),
                                 len(board.hook_lists["CmosHealthHookList"]))

    def test_the_example_changes_every_setting_of_the_reference(self) -> None:
        reference, _ = read(ROOT / "boards" / "reference")
        example, _ = read(ROOT / "boards" / "example")
        assert reference is not None and example is not None
        for setting in ("window_base", "platform_reset_guid", "full_reset", "notify_capacity"):
            self.assertNotEqual(getattr(reference, setting), getattr(example, setting), setting)
        example_file = dataclasses.asdict(example.firmware_file)
        for field, value in dataclasses.asdict(reference.firmware_file).items():
            self.assertNotEqual(value, example_file[field], f"firmware_file.{field}")
        example_repair = dataclasses.asdict(example.repair)
        for field, value in dataclasses.asdict(reference.repair).items():
            self.assertNotEqual(value, example_repair[field], f"repair.{field}")
        for name, members in reference.hook_lists.items():
            self.assertNotEqual(members, example.hook_lists[name], name)

    def test_the_notification_table_takes_any_capacity_its_page_holds(self) -> None:
        for capacity in (1, settings.NOTIFY_CAPACITY_MAX):
            with self.subTest(capacity=capacity):
                board = board_from("reference", settings_edit=(
                    "^notify_capacity = .*$", f"notify_capacity = {capacity}"))
                result, faults = read(board)
                self.assertEqual(faults, [])
                assert result is not None
                self.assertEqual(result.notify_capacity, capacity)
                self.assertIn(f"BOARD_RESET_NOTIFY_CAPACITY = {capacity};",
                              writers.settings_header(result))

    def test_each_version_goes_to_its_place(self) -> None:
        """The text to the firmware file's version section (and the release's name), the
        decimal version to the INF; without a text, the version section takes the decimal
        version."""
        cases = [("a longer text", ('^version = ".*"', 'version = "4.1-rc2+b7"'), "4.1-rc2+b7"),
                 ("no text", ('^version = ".*"\n', ""), "4.1")]
        for what, edit, text in cases:
            with self.subTest(what):
                board = board_from("reference", settings_edit=edit)
                toml = board / settings.SETTINGS_FILE
                toml.write_text(re.sub("^module_version = .*$", 'module_version = "4.1"',
                                       toml.read_text(), flags=re.M))
                result, faults = read(board)
                self.assertEqual(faults, [])
                assert result is not None
                self.assertEqual((result.firmware_file.version,
                                  result.firmware_file.module_version), (text, "4.1"))
                self.assertIn(f'set(CHIPSET_BOARD_FILE_VERSION "{text}")\n'
                              "set(CHIPSET_BOARD_MODULE_VERSION 4.1)\n", writers.as_cmake(result))
                self.assertIn(f'"version": "{text}",\n    "module_version": "4.1"',
                              writers.as_json(result))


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
    (('^version = ".*"', 'version = "1 0"'), "firmware_file.version", "not a version"),
    (('^version = ".*"', 'version = ""'), "firmware_file.version", "not a version"),
    (('^version = ".*"', 'version = "1.0\\\\n"'), "firmware_file.version", "not a version"),
    (('^version = ".*"', "version = 1.0"), "firmware_file.version", "not a version"),
    (("^module_version = .*$", "# no module version"), "firmware_file.module_version",
     "missing"),
] + [
    (("^module_version = .*$", f"module_version = {value}"), "firmware_file.module_version",
     "is not a decimal version")
    for value in ('"2.3-rc1"', '"0.9-lean"', '"1.2.3"', '"v2"', '"2."', '""', '"2.3\\\\n"',
                  "2.3", "2")
] + [
    (("^base = ", "size = 4096\nbase = "), "window.size", "not a setting"),
    (("^daylight = .*$", "# no daylight"), "repair.daylight", "missing"),
    (("^\\[window\\]", "[windows]\nbase = 1\n[window]"), "windows", "not a table"),
    (("bank = 1, index = 0x9F", "bank = 0, index = 0x0B"),
     "tests.cmos_health_triggers.CmosMarkerHook.index", "clock register"),
    (("bank = 1", "bank = 2"), "tests.cmos_health_triggers.CmosMarkerHook.bank", "outside"),
    (("cmos_health_triggers.CmosMarkerHook", "cmos_health_triggers.OtherHook"),
     "tests.cmos_health_triggers.OtherHook", "not a member of CmosHealthHookList"),
] + [
    (("^cmos_health_triggers.CmosMarkerHook = .*$",
      f"cmos_health_triggers.CmosMarkerHook = {{ {reason} }}"),
     "tests.cmos_health_triggers.CmosMarkerHook", "is not { not_in_cmos = ")
    for reason in ('not_in_cmos = ""', "not_in_cmos = 3", 'not_in_cmos = "two\\\\nlines"',
                   'not_in_cmos = "reads a GPIO", bank = 1', 'reason = "reads a GPIO"')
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
    def refused(self, board: Path) -> list[str]:
        result, faults = read(board)
        self.assertIsNone(result)
        return faults

    def test_each_fault_names_the_file_and_the_setting(self) -> None:
        cases = ([(settings.SETTINGS_FILE, case) for case in SETTING_FAULTS] +
                 [(hook_scan.HOOKS_SOURCE, case) for case in HOOK_FAULTS])
        for file, (edit, setting, reason) in cases:
            with self.subTest(file=file, setting=setting, edit=edit[1]):
                edits = {"settings_edit" if file == settings.SETTINGS_FILE
                         else "hooks_edit": edit}
                board = board_from("reference", **edits)
                faults = self.refused(board)
                prefix = f"{board / file}: {setting}: "
                self.assertTrue(any(line.startswith(prefix) and reason in line
                                    for line in faults), faults)

    def test_a_missing_table_is_refused_as_a_missing_key_is(self) -> None:
        for table, keys in settings.KNOWN.items():
            with self.subTest(table=table):
                board = board_from("reference", settings_edit=(
                    f"^\\[{table}\\]\n(?:[^\\[\n].*\n|\n)*", ""))
                self.assertEqual(self.refused(board), [
                    f"{board / 'board.toml'}: {table}: missing: the table of "
                    f"{', '.join(sorted(keys))}"])

    def test_a_hook_the_board_defines_is_a_member_it_may_name(self) -> None:
        board = board_from("reference", hooks_edit=(
            "^const CMOS_HEALTH_HOOK CmosHealthHookList.*$",
            "BOOLEAN OwnHook() { return FALSE; }\n"
            "const CMOS_HEALTH_HOOK CmosHealthHookList[] = {OwnHook, CmosMarkerHook, nullptr};"))
        faults = self.refused(board)  # OwnHook has no trigger yet: that is the only fault
        self.assertEqual(len(faults), 1, faults)
        self.assertIn("tests.cmos_health_triggers.OwnHook: missing", faults[0])

    def test_a_folder_without_the_two_files_is_not_a_board(self) -> None:
        folder = Path(tempfile.mkdtemp(prefix="board-"))
        (folder / "board.toml").write_text("")
        faults = self.refused(folder)
        self.assertEqual(faults, [f"{folder / 'board_hooks.cpp'}: missing: a board folder holds "
                                  "board.toml and board_hooks.cpp"])

    def test_nothing_is_written_for_a_refused_board(self) -> None:
        board = board_from("reference", settings_edit=("^base = .*$", "base = 0x10"))
        out = Path(tempfile.mkdtemp(prefix="board-out-"))
        status = board_settings.main(["--board", str(board), "--header", str(out / "h.h"),
                                      "--json", str(out / "b.json")] +
                                     [f"--hook-header={header}" for header in HEADERS] +
                                     [f"--driver-dir={folder}" for folder in DRIVER_DIRS])
        self.assertEqual(status, 1)
        self.assertEqual(list(out.iterdir()), [])


class TestSettingsAndTheImage(unittest.TestCase):
    """The image builds no tests: what only the tests read neither stops it nor is read."""

    def test_the_image_leaves_the_tests_table_unread(self) -> None:
        cases = [("without it", ("^\\[tests\\]\n(?:[^\\[\n].*\n|\n)*", "")),
                 ("with a bad trigger", ("bank = 1", "bank = 2")),
                 ("with a stray key", ("^\\[tests\\]$", "[tests]\nsomething = 1"))]
        for name, edit in cases:
            with self.subTest(board=name):
                board = board_from("reference", settings_edit=edit)
                self.assertIsNone(read(board)[0])
                result, faults = read(board, image=True)
                self.assertEqual(faults, [])
                assert result is not None
                self.assertIsNone(result.tests)
                self.assertNotIn('"tests"', writers.as_json(result))

    def test_the_image_still_refuses_what_it_reads(self) -> None:
        board = board_from("reference", settings_edit=("^\\[window\\]\n(?:[^\\[\n].*\n|\n)*",
                                                       ""))
        self.assertEqual(read(board, image=True)[1],
                         [f"{board / 'board.toml'}: window: missing: the table of base"])


class TriggersNotInCmos(unittest.TestCase):
    """A CMOS-health member whose trigger is no CMOS byte: the board's reason is carried to the
    tests, and the other members keep their bytes."""

    REASON = 'reads the "lid" switch GPIO \\ pin 7'

    def board(self) -> Path:
        return board_from("reference", hooks_edit=(
            "^const CMOS_HEALTH_HOOK CmosHealthHookList.*$",
            "BOOLEAN LidHook() { return FALSE; }\n"
            "const CMOS_HEALTH_HOOK CmosHealthHookList[] = {LidHook, CmosMarkerHook, nullptr};"),
            settings_edit=("^(cmos_health_triggers.CmosMarkerHook = .*)$",
                           "cmos_health_triggers.LidHook = { not_in_cmos = "
                           "'reads the \"lid\" switch GPIO \\\\ pin 7' }\n\\1"))

    def test_the_reason_reaches_the_tests_header_and_board_json(self) -> None:
        result, faults = read(self.board())
        self.assertEqual(faults, [])
        assert result is not None and result.tests is not None
        triggers = result.tests.cmos_health_triggers
        self.assertEqual([trigger.hook for trigger in triggers], ["LidHook", "CmosMarkerHook"])
        self.assertEqual([trigger.not_in_cmos for trigger in triggers], [self.REASON, None])
        self.assertEqual(triggers[0].cmos, [])
        self.assertEqual(len(triggers[1].cmos), 1)
        header = writers.tests_header(result)
        self.assertIn('{"LidHook", {}, "reads the \\"lid\\" switch GPIO \\\\ pin 7"},', header)
        self.assertIn('{"CmosMarkerHook", {{1, 0x9F, 0x55}}, ""},', header)
        self.assertIn('"not_in_cmos": "reads the \\"lid\\" switch GPIO',
                      writers.as_json(result))


class ResetListNotices(unittest.TestCase):
    """Where the reset list leaves the capsule test is the board's choice, and noted."""

    def test_each_place_of_the_capsule_test_is_noted_as_it_is(self) -> None:
        not_first = ("ResetHookList: CapsulePendingHook is not first: {} run before it, so before "
                     "the capsule course of a reset with a capsule pending")
        absent = ("ResetHookList: no CapsulePendingHook: no capsule course at the hook; a warm "
                  "reset with a capsule pending then prepares the capsule sleep on the warm path "
                  "and returns, and a shutdown powers off without the capsule course")
        cases = [
            ("reference", None, None),
            ("example", None, None),
            ("reference", ("{CapsulePendingHook, ResetPostCodeHook,",
                           "{ResetPostCodeHook, CapsulePendingHook,"),
             not_first.format("ResetPostCodeHook")),
            ("example", ("{CapsulePendingHook, RecordResetHook, ResetPostCodeHook,",
                         "{RecordResetHook, ResetPostCodeHook, CapsulePendingHook,"),
             not_first.format("RecordResetHook, ResetPostCodeHook")),
            ("reference", ("{CapsulePendingHook, ", "{"), absent),
            ("reference", ("{CapsulePendingHook, ResetPostCodeHook, nullptr}", "{nullptr}"),
             absent),
        ]
        for source, edit, notice in cases:
            with self.subTest(board=source, edit=edit and edit[1]):
                board = board_from(source, hooks_edit=edit and (re.escape(edit[0]), edit[1]))
                result, faults = read(board)
                self.assertEqual(faults, [])
                assert result is not None
                expected = [] if notice is None else [f"{board / 'board_hooks.cpp'}: {notice}"]
                self.assertEqual(board_settings.notices(result), expected)


class DriverHookSources(unittest.TestCase):
    """The files the host build instruments are those that define the hooks the headers
    declare; a hook none of the driver's sources defines is refused."""

    HEADER = ("// A hook() a board may name.\nEFI_STATUS FirstHook();\n"
              "using HOOK = EFI_STATUS (*)();\nBOOLEAN SecondHook(UINTN Value);\n")

    def found(self, files: dict[str, str]) -> tuple[list[str], list[str]]:
        root = Path(tempfile.mkdtemp(prefix="driver-"))
        for name, text in {"svc/hooks.h": self.HEADER, **files}.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        sources, faults = hook_scan.hook_sources(
            [root / "svc" / "hooks.h"], [root / "svc", root / "other"])
        return [str(Path(source).relative_to(root)) for source in sources], faults

    def test_the_files_that_define_the_hooks_are_found(self) -> None:
        sources, faults = self.found({
            "svc/first.cpp": "EFI_STATUS FirstHook() {\n  return Helper();\n}\n",
            "other/second.cpp": "BOOLEAN SecondHook(UINTN Value) noexcept { return TRUE; }\n",
            "svc/caller.cpp": "void Run() {\n  if (FirstHook()) {\n  }\n}\n"})
        self.assertEqual(faults, [])
        self.assertEqual(sources, ["other/second.cpp", "svc/first.cpp"])

    def test_a_hook_defined_outside_the_driver_sources_is_refused(self) -> None:
        cases = [
            ("in a comment", {"svc/notes.cpp": "// EFI_STATUS SecondHook(UINTN) { }\n"}),
            ("in a header", {"svc/second.h": "inline BOOLEAN SecondHook(UINTN) { return 0; }\n"}),
            ("in another folder", {"platform/second.cpp": "BOOLEAN SecondHook(UINTN) { }\n"}),
        ]
        for name, files in cases:
            with self.subTest(defined=name):
                files = {"svc/first.cpp": "EFI_STATUS FirstHook() { return 0; }\n", **files}
                sources, faults = self.found(files)
                self.assertEqual(sources, ["svc/first.cpp"])
                self.assertEqual(len(faults), 1, faults)
                self.assertTrue(faults[0].endswith(
                    "hooks.h: SecondHook: declared as a driver hook, but no source of svc/, other/ "
                    "defines it (the host build instruments only those, for the tests to see the "
                    "hook run)"), faults[0])


if __name__ == "__main__":
    unittest.main()
