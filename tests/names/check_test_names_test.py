# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The name check finds each kind of printed value and path, and lets names as named pass."""

import unittest

from tests.names.check_test_names import LIMIT, check, complaints

PATHS = ["/home/maker/driver", "/home/maker/driver/build/host"]


class Complaints(unittest.TestCase):
    def test_names_as_named_pass(self) -> None:
        for name in ["rtc.Clocks/LoadCheck.RepairsOnce/ValidClockLeftAlone",
                     "reset.CapsuleProbeTest.Reads/Absent", "firmware.flash.boot_order",
                     "faults.Statuses/CreateEvent.Fails/EFI_INVALID_PARAMETER",
                     "metronome.Ticks/TickConversion.Rounds/Period2Ticks2147483650",
                     "reset.UnknownResetTypeTest.RunsTheHooks/Type0x80000000", "x" * LIMIT]:
            with self.subTest(name=name):
                self.assertEqual(complaints(name, PATHS), [])

    def test_printed_values_and_paths_are_found(self) -> None:
        cases = [
            ("rtc.States/EfiTimeRead.Reads/Stored  # GetParam() = 24-byte object <00 01>",
             "a printed parameter"),
            ("sim.firmware.Answers/SmmBase2.Reports/GetParam()", "a printed parameter"),
            ("rtc.Statuses/FailedEfiTimeWrite.Keeps/9223372036854775810", "a long number"),
            ("reset.CapsuleProbeTest.Reads/Absent/{ 0x55d0c2a0 }", "printed bytes"),
            ("sim.firmware.Calls/Uninstall.Removes/0x55d0c2a0b0c0", "a pointer"),
            ("rtc.Clocks/LoadCheck.Repairs/Valid 24-byte", "white space"),
            ("fuzz.Corpus/CorpusInput.Replays//home/maker/driver/tests/fuzz/corpus/a",
             "a path"),
            ("fuzz.Corpus/CorpusInput.Replays/home/maker/driver/x", "a path"),
            ("image.checked_in_/home/maker/driver", "a path"),
            ("metronome.Ticks/TickConversion.Rounds/12", "a case named by its index"),
            ("x" * (LIMIT + 1), f"{LIMIT + 1} characters"),
        ]
        for name, expected in cases:
            with self.subTest(name=name):
                self.assertTrue(any(found.startswith(expected)
                                    for found in complaints(name, PATHS)),
                                complaints(name, PATHS))

    def test_a_name_listed_twice_is_found(self) -> None:
        self.assertEqual(check(["a.b", "a.c", "a.b"], PATHS), ["a.b: named twice"])


if __name__ == "__main__":
    unittest.main()
