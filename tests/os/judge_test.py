#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The host's judge of the services cases, on the module's lines of a real run over the driver
(fixtures/services.console.log): that run passes, and each fault written into it fails the
case it belongs to, or is listed as a difference when the run stands for the firmware's own
services. Also the kernel-health signs, on lines the kernel prints.

    judge_test.py --board BOARD_JSON [unittest's options]

The cases' calls are made for the board being built; the judge reads none of its settings back
from the module's lines, so a run recorded on one board stands for any."""

import argparse
import sys
import unittest
from pathlib import Path

from tests.os.health import unhealthy_lines
from tests.os.services import log
from tests.os.services.cases import RESET_ENDS, RESET_RETURNS, TIME_CASES, judge_cases
from tools.board.board_json import Board
from tools.board.board_json import add_argument as add_board_argument

CONSOLE = (Path(__file__).parent / "fixtures" / "services.console.log").read_text()
CALLS = (*TIME_CASES, RESET_RETURNS["reset_type_7"])
FINAL = (RESET_RETURNS["capsule_other_guid"], RESET_ENDS["capsule_board_guid"])


class Checks:
    """What the judge uses of a scenario's context: the board and the checks."""

    def __init__(self, board: Board) -> None:
        self.board = board
        self.failures: list[str] = []

    def check(self, condition: object, message: str) -> bool:
        if not condition:
            self.failures.append(message)
        return bool(condition)


def judge(board: Board, console: str, baseline: bool = False) -> tuple[list[str], list[str]]:
    checks = Checks(board)
    variables = log.variables(console)
    differences = judge_cases(checks, CALLS, log.call_results(console, "calls"), variables,
                              baseline)
    differences += judge_cases(checks, FINAL, log.call_results(console, "final"), variables,
                               baseline)
    return checks.failures, differences


def line_of(call_number: int, label: str = "calls") -> str:
    return next(line for line in CONSOLE.splitlines()
                if f"services-test: {label} {call_number} " in line)


def edited(call_number: int, old: str, new: str, label: str = "calls") -> str:
    line = line_of(call_number, label)
    assert old in line, (old, line)
    return CONSOLE.replace(line, line.replace(old, new))


# (what is wrong, the console with it, the case that must fail, whether it is a driver's own
# answer that a baseline run lists as a difference instead)
FAULTS = [
    ("accuracy", edited(0, "accuracy=0", "accuracy=50000000"), "get_time", True),
    ("GetTime(NULL) succeeds", edited(2, "status=0x8000000000000002", "status=0x0"),
     "get_time", False),
    ("time zone not read back", edited(4, "timezone=-300", "timezone=2047"), "set_time", False),
    ("EfiTime not stored", CONSOLE.replace("os-test: EfiTime =", "os-test: Other ="),
     "set_time", True),
    ("month 13 accepted", edited(6, "status=0x8000000000000002", "status=0x0"),
     "set_time_refused.month_13", False),
    ("clock moved by a refused record", edited(10, "year=2031", "year=2023"),
     "set_time_refused.february_30", False),
    ("year 1997 accepted", edited(12, "status=0x8000000000000002", "status=0x0"),
     "set_time_refused.year_1997", True),
    ("no default alarm record", edited(20, "year=2022", "year=2031"), "wakeup_default", True),
    ("alarm not enabled", edited(22, "enabled=1", "enabled=0"), "wakeup", True),
    ("alarm zone lost", edited(22, "timezone=60", "timezone=0"), "wakeup", True),
    ("a call without its line", CONSOLE.replace(line_of(23), ""), "wakeup", False),
    ("type 7 does not return", CONSOLE.replace("calls 26 reset returned", ""),
     "reset_type_7", True),
    ("another GUID taken for the board's", CONSOLE.replace("final 0 reset returned", ""),
     "capsule_other_guid", True),
    ("sleep not prepared for another GUID", edited(1, "value=0x20", "value=0x0", "final"),
     "capsule_other_guid", True),
    ("the board's GUID taken for another",
     CONSOLE + "[ 3.2] services-test: final 3 reset returned\n", "capsule_board_guid", False),
]


class ServicesJudge(unittest.TestCase):
    board: Board  # the board being built, from --board

    def test_the_recorded_run_passes(self) -> None:
        self.assertEqual(judge(self.board, CONSOLE), ([], []))

    def test_each_fault_fails_its_case(self) -> None:
        for what, console, case, ours in FAULTS:
            with self.subTest(what):
                failures, _ = judge(self.board, console)
                self.assertTrue(failures)
                self.assertTrue(all(f.startswith(f"{case}:") for f in failures), failures)

    def test_the_baseline_lists_the_drivers_own_answers_as_differences(self) -> None:
        for what, console, case, ours in FAULTS:
            with self.subTest(what):
                failures, differences = judge(self.board, console, baseline=True)
                self.assertEqual(bool(differences), ours, differences)
                self.assertEqual(bool(failures), not ours, failures)


class KernelHealth(unittest.TestCase):
    def test_signs_of_a_fault(self) -> None:
        for line in [
                "[    2.5] BUG: unable to handle page fault for address: 00000000fed802be",
                "[    2.5] Oops: 0000 [#1] PREEMPT SMP NOPTI",
                "[    2.5] efi: Page fault caused by firmware at PA: 0xfed80286",
                "[    2.5] efi: EFI Runtime Services are disabled!",
                "[    2.5] WARNING: CPU: 0 PID: 87 at drivers/firmware/efi/runtime-wrappers.c:99"
                " efi_call_virt_check_flags+0x3c/0x80",
                "[    2.5] [Firmware Bug]: IRQ flags corrupted (0x00000246=>0x00000046) by EFI "
                "get_time"]:
            with self.subTest(line):
                self.assertEqual(unhealthy_lines(f"ok\n{line}\nok"), [line])

    def test_a_healthy_run_shows_none(self) -> None:
        self.assertEqual(unhealthy_lines(CONSOLE), [])


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__, add_help=False,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    add_board_argument(parser)
    arguments, unittest_arguments = parser.parse_known_args()
    ServicesJudge.board = arguments.board
    unittest.main(argv=sys.argv[:1] + unittest_arguments)
