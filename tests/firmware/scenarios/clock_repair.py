# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The clock check at load, in real firmware: the shell writes an invalid date into the clock
registers (with the divider held in reset, so that QEMU's clock keeps the bytes as written),
and loading the driver repairs it with the least change, to the board's repair defaults."""

import datetime

from tests.firmware.scenarios.load import check_loaded
from tests.firmware.scenarios.shell_time import (DMPSTORE_RTC, EFI_TIME_VARIABLE, read_clock,
                                                 shell_zone, stored_zone)
from tests.harness.scenario import Context
from tools.board.board_json import UNSPECIFIED_TIME_ZONE
from tools.qemu.cmos_clock import (CMOS_DATA, CMOS_INDEX, RTC_DAY_OF_MONTH, RTC_DIVIDER_IN_RESET,
                                   RTC_HOURS, RTC_MINUTES, RTC_MONTH, RTC_SECONDS, RTC_STATUS_A,
                                   RTC_YEAR)
from tools.qemu.ovmf import ShellScript

# The clock runs again from the repaired time; a few seconds pass before the shell reads it,
# more on a busy machine.
MAX_SECONDS_AFTER_REPAIR = 120


def write_cmos(script: ShellScript, index: int, value: int) -> None:
    script.run(f"mm {CMOS_INDEX:x} {index:02x} -IO -w 1 -n")
    script.run(f"mm {CMOS_DATA:x} {value:02x} -IO -w 1 -n")


def corrupt_then_load(context: Context, registers: dict[int, int],
                      kept_time_of_day: datetime.time | None = None) -> None:
    """Loads the driver over the clock `registers`; the clock must then hold the board's repair
    date with `kept_time_of_day`, or with the board's time of day where that is None, and the
    board's zone and daylight flags."""
    repair = context.board.repair
    expected = datetime.datetime.combine(
        repair.date, repair.time if kept_time_of_day is None else kept_time_of_day)
    script = ShellScript()
    write_cmos(script, RTC_STATUS_A, RTC_DIVIDER_IN_RESET)
    for index, value in registers.items():
        write_cmos(script, index, value)
    refused = script.run("date")
    load = script.run(r"load fs0:\ChipsetRuntimeDxe.efi")
    date, time = script.run("date"), script.run("time")
    variables = script.run(DMPSTORE_RTC)
    result = context.boot().run(script)
    context.check_ended(result, "finished")
    # The firmware's own clock service refuses the invalid date before the driver is there.
    context.check("Device Error" in (result.output_of(refused) or ""),
                  f"the corrupted clock read as a date: {result.output_of(refused)!r}")
    check_loaded(context, result, load)
    clock, zone = read_clock(context, result, date, time)
    if clock:
        late = (clock - expected).total_seconds()
        context.check(0 <= late <= MAX_SECONDS_AFTER_REPAIR,
                      f"expected the clock repaired to {expected}, it read {clock}")
        context.check(zone == shell_zone(repair.time_zone),
                      f"expected the zone repaired to {repair.time_zone} "
                      f"({shell_zone(repair.time_zone)}), the shell showed {zone}")
    # The shell does not show the daylight flags; 'EfiTime' holds them with the zone. The
    # repair's SetTime writes it only where it changes what GetTime reported before, which
    # without 'EfiTime' is an unspecified zone and no daylight flags.
    stored = EFI_TIME_VARIABLE.search(result.output_of(variables) or "")
    if (repair.time_zone, repair.daylight) == (UNSPECIFIED_TIME_ZONE, 0):
        context.check(stored is None, f"'EfiTime' written, though the board repairs to the "
                      f"zone and flags of a clock without it: {result.output_of(variables)!r}")
    else:
        wanted = stored_zone(repair.time_zone, repair.daylight)
        context.check(stored and stored.group(1) == wanted,
                      f"'EfiTime' not stored as {wanted.strip()}: "
                      f"{result.output_of(variables)!r}")


def bad_date_keeps_the_time_of_day(context: Context) -> None:
    # 2023-02-30 08:15:00: the date fails and becomes the board's, the time of day stays.
    corrupt_then_load(context, {RTC_SECONDS: 0x00, RTC_MINUTES: 0x15, RTC_HOURS: 0x08,
                                RTC_DAY_OF_MONTH: 0x30, RTC_MONTH: 0x02, RTC_YEAR: 0x23},
                      datetime.time(8, 15, 0))


def bad_date_and_time_give_the_default(context: Context) -> None:
    # 2023-02-30 with hour 0x25: both fail, the clock takes the board's date and time of day.
    corrupt_then_load(context, {RTC_SECONDS: 0x00, RTC_MINUTES: 0x15, RTC_HOURS: 0x25,
                                RTC_DAY_OF_MONTH: 0x30, RTC_MONTH: 0x02, RTC_YEAR: 0x23})


SCENARIOS = {
    "clock_repair.bad_date_keeps_the_time_of_day": bad_date_keeps_the_time_of_day,
    "clock_repair.bad_date_and_time_give_the_default": bad_date_and_time_give_the_default,
}
