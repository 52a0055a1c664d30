# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The runtime services called by the guest's test module in virtual mode: each case names the
calls it makes and judges what they returned. A check is either one every UEFI firmware must
pass, or one of the driver's own answers (`ours`), which a run over the firmware's own
services (the baseline) reports as a difference instead of failing on it. The calls that hold
a board's settings (its platform-reset GUID, its window's addresses) are made for the board
being built."""

import dataclasses
import datetime
from collections.abc import Callable, Sequence
from typing import Protocol

from tests.os.services.log import CallResult
from tools.board.board_json import Board
from tools.qemu.chipset_window import (WINDOW_SLEEP_CONFIG, WINDOW_SLEEP_CONFIG_CAPSULE,
                                       WINDOW_WAKE_CONFIG, WINDOW_WAKE_CONFIG_CAPSULE)

EFI_SUCCESS = 0
EFI_INVALID_PARAMETER = 0x8000000000000002
STATUS_NAMES = {EFI_SUCCESS: "EFI_SUCCESS", EFI_INVALID_PARAMETER: "EFI_INVALID_PARAMETER",
                0x8000000000000003: "EFI_UNSUPPORTED", 0x8000000000000007: "EFI_DEVICE_ERROR"}

# Output buffers are filled with this byte before each call (the module's UNTOUCHED).
UNTOUCHED = 0xA5

# What the S3 sleep preparation leaves in two bytes of the chipset window, by their offsets,
# when the window starts zeroed (the test platform's window does): the wake configuration's
# capsule bit set; the sleep configuration's bits 0 and 1 cleared, then its capsule bit set.
SLEEP_PREPARED_WINDOW = {WINDOW_WAKE_CONFIG: WINDOW_WAKE_CONFIG_CAPSULE,
                         WINDOW_SLEEP_CONFIG: WINDOW_SLEEP_CONFIG_CAPSULE}
ATTRIBUTES_NV_BS_RT = bytes([7, 0, 0, 0])

# A read-back may run a few seconds behind the write on a busy machine.
READ_BACK_SECONDS = 5

DATE_FIELDS = ("year", "month", "day", "hour", "minute", "second")


def efi_time_variable(timezone: int, daylight: int) -> bytes:
    """"EfiTime" as efivarfs shows it: its attributes, then the zone and the daylight flags."""
    return ATTRIBUTES_NV_BS_RT + timezone.to_bytes(2, "little", signed=True) + bytes([daylight])


def rtc_alarm_variable(year: int, day: int, timezone: int, daylight: int) -> bytes:
    """"RTCALARM" as efivarfs shows it: its attributes, then an EFI_TIME that holds the alarm's
    year, day, zone and daylight flags and zero everywhere else."""
    return (ATTRIBUTES_NV_BS_RT + year.to_bytes(2, "little") + bytes([0, day]) + bytes(8) +
            timezone.to_bytes(2, "little", signed=True) + bytes([daylight, 0]))


def status_name(status: int | None) -> str:
    if status is None:
        return "no status"
    return STATUS_NAMES.get(status, f"{status:#x}")


def time_argument(year: int, month: int, day: int, hour: int, minute: int, second: int,
                  nanosecond: int = 0, timezone: int = 0, daylight: int = 0) -> str:
    """An EFI_TIME as the module's TIME argument."""
    return "/".join(str(v) for v in (year, month, day, hour, minute, second, nanosecond,
                                     timezone, daylight))


class Checks(Protocol):
    """What the cases use of a scenario's context: the board and its checks."""

    board: Board

    def check(self, condition: object, message: str) -> bool:
        ...


class Verdict:
    """The checks of one case. `ours` marks the driver's own answers: over the firmware's
    services they are collected as differences rather than failures."""

    def __init__(self, case: str, context: Checks, baseline: bool) -> None:
        self._case = case
        self._context = context
        self._baseline = baseline
        self.differences: list[str] = []

    def expect(self, condition: object, message: str) -> bool:
        return self._context.check(condition, f"{self._case}: {message}")

    def ours(self, condition: object, message: str) -> bool:
        if self._baseline:
            if not condition:
                self.differences.append(f"{self._case}: {message}")
            return bool(condition)
        return self.expect(condition, message)

    def status(self, result: CallResult, wanted: int, ours: bool = False) -> bool:
        return (self.ours if ours else self.expect)(
            result.status == wanted, f"{result.call} gave {status_name(result.status)}, "
            f"expected {status_name(wanted)}: {result.describe()}")


# What a case's judge is given: the results of its calls, in order, and the variables the
# guest printed (name -> bytes, attributes first).
Results = list[CallResult]
Variables = dict[str, bytes]
Judge = Callable[[Verdict, Results, Variables], None]
# A case's calls, or what gives them for a board where they hold its settings.
Calls = tuple[str, ...] | Callable[[Board], tuple[str, ...]]


def date_time(fields: Sequence[int]) -> datetime.datetime:
    """The year, month, day, hour, minute and second (DATE_FIELDS' order) as a datetime."""
    year, month, day, hour, minute, second = fields
    return datetime.datetime(year, month, day, hour, minute, second)


def clock_of(result: CallResult) -> datetime.datetime | None:
    """The date and time a GetTime result holds, or None when it holds no valid one."""
    fields = [result[f] for f in DATE_FIELDS]
    present = [field for field in fields if field is not None]
    if len(present) < len(fields):
        return None
    try:
        return date_time(present)
    except ValueError:
        return None


def _expect_clock(verdict: Verdict, result: CallResult) -> datetime.datetime | None:
    clock = clock_of(result)
    verdict.status(result, EFI_SUCCESS)
    verdict.expect(clock is not None, f"{result.call} gave no valid time: {result.describe()}")
    return clock


def judge_get_time(verdict: Verdict, results: Results, variables: Variables) -> None:
    with_caps, without_caps, null_time = results
    _expect_clock(verdict, with_caps)
    verdict.ours((with_caps["resolution"], with_caps["accuracy"],
                  with_caps["sets_to_zero"]) == (1, 0, 0),
                 f"capabilities are not resolution 1, accuracy 0, sets-to-zero FALSE: "
                 f"{with_caps.describe()}")
    verdict.ours(with_caps["nanosecond"] == 0 and with_caps["pad1"] == UNTOUCHED and
                 with_caps["pad2"] == UNTOUCHED,
                 f"nanosecond not 0 or the pad bytes not left as they were: "
                 f"{with_caps.describe()}")
    _expect_clock(verdict, without_caps)
    verdict.status(null_time, EFI_INVALID_PARAMETER)


SET_TIME = dict(year=2031, month=7, day=14, hour=9, minute=26, second=10, timezone=-300,
                daylight=1)


def judge_set_time(verdict: Verdict, results: Results, variables: Variables) -> None:
    written, read = results
    verdict.status(written, EFI_SUCCESS)
    clock = _expect_clock(verdict, read)
    wanted = date_time([SET_TIME[f] for f in DATE_FIELDS])
    verdict.expect(clock is not None and
                   datetime.timedelta(0) <= clock - wanted <= datetime.timedelta(
                       seconds=READ_BACK_SECONDS),
                   f"the clock reads {clock} after SetTime of {wanted}: {read.describe()}")
    verdict.expect((read["timezone"], read["daylight"]) == (-300, 1),
                   f"time zone and daylight not read back as -300 and 1: {read.describe()}")
    stored = efi_time_variable(SET_TIME["timezone"], SET_TIME["daylight"])
    verdict.ours(variables.get("EfiTime") == stored,
                 f"EfiTime holds {_hex(variables.get('EfiTime'))}, expected {stored.hex(' ')}")


# Records that fail validation, each one field off a valid record far from the clock's time,
# so that a write that should not have happened shows in the time read afterwards.
REFUSED_BASE = dict(year=2040, month=1, day=2, hour=3, minute=4, second=5, nanosecond=0,
                    timezone=0, daylight=0)
REFUSED_RECORDS = [
    ("month_13", dict(month=13), False),
    ("february_30", dict(year=2023, month=2, day=30), False),
    # UEFI allows years from 1900 on; the clock's own range starts at 1998.
    ("year_1997", dict(year=1997), True),
    ("nanosecond_1e9", dict(nanosecond=1_000_000_000), False),
    ("time_zone_1441", dict(timezone=1441), False),
]


def refused_case(fields: dict[str, int], ours: bool) -> tuple[list[str], Judge]:
    def judge(verdict: Verdict, results: Results, variables: Variables) -> None:
        before, refused, after = results
        check = verdict.ours if ours else verdict.expect
        check(refused.status == EFI_INVALID_PARAMETER,
              f"SetTime gave {status_name(refused.status)}, expected EFI_INVALID_PARAMETER: "
              f"{refused.describe()}")
        first, then = _expect_clock(verdict, before), _expect_clock(verdict, after)
        check(first is not None and then is not None and
              datetime.timedelta(0) <= then - first <= datetime.timedelta(
                  seconds=READ_BACK_SECONDS) and
              before["timezone"] == after["timezone"],
              f"the clock changed from {first} to {then}: {after.describe()}")
    record = time_argument(**{**REFUSED_BASE, **fields})
    return ["gettime", f"settime:{record}", "gettime"], judge


# "RTCALARM" does not exist yet in a fresh variable store: GetWakeupTime reports the alarm's
# default record and stores it, a variable write at run time. The record is the alarm's own,
# the same on every board, not the date the clock check at load repairs the clock to.
ALARM_DEFAULT = dict(year=2022, month=1, day=1, timezone=0, daylight=0)


def judge_wakeup_default(verdict: Verdict, results: Results, variables: Variables) -> None:
    (default,) = results
    verdict.status(default, EFI_SUCCESS, ours=True)
    for field, wanted in ALARM_DEFAULT.items():
        verdict.ours(default[field] == wanted, f"{field} {default[field]}, expected {wanted}: "
                     f"{default.describe()}")


WAKEUP = dict(year=2030, month=6, day=15, hour=7, minute=30, second=0, timezone=60)


# UEFI lets a platform leave the alarm unsupported, so every check here is the driver's own.
def judge_wakeup(verdict: Verdict, results: Results, variables: Variables) -> None:
    armed, enabled, clock, disarmed, disabled = results
    for result in (armed, enabled, disarmed, disabled):
        verdict.status(result, EFI_SUCCESS, ours=True)
    verdict.ours(enabled["enabled"] == 1 and enabled["pending"] == 0,
                 f"not enabled, or pending, after SetWakeupTime(TRUE): {enabled.describe()}")
    for field in ("year", "day", "hour", "minute", "second", "timezone"):
        verdict.ours(enabled[field] == WAKEUP[field],
                     f"{field} {enabled[field]}, expected {WAKEUP[field]}: "
                     f"{enabled.describe()}")
    # The alarm registers hold no month; the driver reports the clock's.
    verdict.ours(enabled["month"] == clock["month"],
                 f"month {enabled['month']}, not the clock's {clock['month']}: "
                 f"{enabled.describe()}")
    verdict.ours(disabled["enabled"] == 0,
                 f"still enabled after SetWakeupTime(FALSE, NULL): {disabled.describe()}")
    stored = rtc_alarm_variable(WAKEUP["year"], WAKEUP["day"], WAKEUP["timezone"], 0)
    verdict.ours(variables.get("RTCALARM") == stored,
                 f"RTCALARM holds {_hex(variables.get('RTCALARM'))}, expected "
                 f"{stored.hex(' ')}")


def judge_returns(verdict: Verdict, results: Results, variables: Variables) -> None:
    (reset,) = results
    verdict.ours("returned" in reset.words, f"the call did not return: {reset.describe()}")


def judge_sleep_prepared(verdict: Verdict, results: Results, variables: Variables) -> None:
    reset_result, *window = results
    judge_returns(verdict, [reset_result], variables)
    for (offset, wanted), byte in zip(SLEEP_PREPARED_WINDOW.items(), window):
        verdict.ours(byte["value"] == wanted,
                     f"window byte {offset:#x} is {byte['value']}, expected {wanted:#04x}: "
                     f"{byte.describe()}")


def judge_does_not_return(verdict: Verdict, results: Results, variables: Variables) -> None:
    (reset,) = results
    verdict.expect("calling" in reset.words, f"the call was not made: {reset.describe()}")
    verdict.expect("returned" not in reset.words, f"the call returned: {reset.describe()}")


def _hex(data: bytes | None) -> str:
    return "nothing" if data is None else data.hex(" ")


@dataclasses.dataclass(frozen=True)
class Case:
    name: str
    calls: Calls  # the module's calls: a tuple, or calls(board) where they hold its settings
    judge: Judge

    def calls_on(self, board: Board) -> tuple[str, ...]:
        """The calls the case makes on `board`."""
        return self.calls(board) if callable(self.calls) else self.calls


def reset(reset_type: int, data: bytes = b"") -> str:
    return f"reset:{reset_type}" + (f":{data.hex()}" if data else "")


def sleep_prepared_window(board: Board) -> tuple[str, ...]:
    """Reads of the window bytes that the S3 sleep preparation changes, where the board puts
    its window."""
    return tuple(f"mmio8:{board.window_base + offset:#x}" for offset in SLEEP_PREPARED_WINDOW)


def platform_reset_data(board: Board) -> bytes:
    """ResetData that opens with the board's platform-reset GUID, as EFI_GUID lays it out."""
    return board.platform_reset_guid.bytes_le


def other_reset_data(board: Board) -> bytes:
    """ResetData that opens with a GUID one byte off the board's (the last one, which a
    comparison that stops short would miss)."""
    data = bytearray(platform_reset_data(board))
    data[-1] ^= 0xFF
    return bytes(data)


TIME_CASES = [
    Case("get_time", ("gettime", "gettime-nocaps", "gettime-null"), judge_get_time),
    Case("set_time", (f"settime:{time_argument(**SET_TIME)}", "gettime"), judge_set_time),
    *(Case(f"set_time_refused.{name}", tuple(calls), judge)
      for name, fields, ours in REFUSED_RECORDS
      for calls, judge in [refused_case(fields, ours)]),
    Case("wakeup_default", ("getwakeup",), judge_wakeup_default),
    Case("wakeup", (f"setwakeup:1:{time_argument(**WAKEUP)}", "getwakeup", "gettime",
                    "setwakeup:0", "getwakeup"), judge_wakeup),
]

# A platform-specific reset is the board's own sequence only when its ResetData opens with the
# board's GUID; any other is carried out as a warm reset. With a capsule pending the two part:
# the warm reset prepares the S3 sleep through the window and returns, the board's sequence
# resets the machine. (With no capsule pending both reset it.)
RESET_RETURNS = {
    "reset_type_7": Case("reset_type_7", (reset(7),), judge_returns),
    # With a capsule pending, the S3 sleep is prepared through the window and the call returns.
    "capsule_platform_specific": Case(
        "capsule_platform_specific",
        lambda board: (reset(3), *sleep_prepared_window(board)), judge_sleep_prepared),
    "capsule_other_guid": Case(
        "capsule_other_guid",
        lambda board: (reset(3, other_reset_data(board)), *sleep_prepared_window(board)),
        judge_sleep_prepared),
}

RESET_ENDS = {
    "cold": Case("reset_cold", (reset(0),), judge_does_not_return),
    "shutdown": Case("reset_shutdown", (reset(2),), judge_does_not_return),
    # With a capsule pending: the capsule's shutdown course.
    "capsule_shutdown": Case("capsule_shutdown", (reset(2),), judge_does_not_return),
    # With a capsule pending, the board's GUID still selects the board's own sequence.
    "capsule_board_guid": Case("capsule_board_guid",
                               lambda board: (reset(3, platform_reset_data(board)),),
                               judge_does_not_return),
}


def judge_cases(context: Checks, cases: Sequence[Case], console_results: dict[int, CallResult],
                variables: Variables, baseline: bool = False) -> list[str]:
    """Judges `cases`, whose calls were made in order by one module run on the context's
    board; returns the differences from the driver's answers (over the firmware's services)."""
    differences = []
    n = 0
    for case in cases:
        verdict = Verdict(case.name, context, baseline)
        results: list[CallResult] = []
        calls = case.calls_on(context.board)
        for call in calls:
            result = console_results.get(n)
            made = result is not None and result.call == call.split(":")[0]
            if verdict.expect(made, f"no result for call {n} ({call}): "
                              f"{result.describe() if result else 'nothing printed'}") and result:
                results.append(result)
            n += 1
        if len(results) == len(calls):
            case.judge(verdict, results, variables)
        differences += verdict.differences
    return differences
