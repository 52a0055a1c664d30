# SPDX-License-Identifier: BSD-2-Clause-Patent
"""os.resets_in_place: one machine through four boots, its clock and its variable store kept
across each reset as a board keeps them. Each boot of BOOTS below is what the guest does in it
(the services test module's calls, its own steps, the reset that ends it) and the function
that checks it afterwards:

1. SetTime with a zone and daylight flags, SetWakeupTime, GetWakeupTime; CMOS byte 0x50
   planted; a warm reset by the module's ResetSystem call. Checked: the calls, "EfiTime",
   "RTCALARM", and the clock's registers as the reset found them.
2. GetTime and GetWakeupTime; then the kernel's own clock driver writes the clock (hwclock),
   and the kernel's reboot resets cold. Checked: the clock at the time set plus the time passed,
   the zone and flags, the alarm and its record, nothing written by the check at load.
3. GetTime; then the clock halted, a month and a day no calendar has written, a cold reset.
   Checked: the clock at what the kernel wrote plus the time passed, the zone still from
   "EfiTime", nothing written at load.
4. GetTime, and no reset: the host ends the machine. Checked: the clock repaired at load, to
   the board's repair date beside the halted time of day, with the board's zone and flags,
   "EfiTime" rewritten and the repair's mark in byte 0x50.
"""

import datetime
from pathlib import Path

from tests.harness.hook_lists import ResetCode
from tests.harness.scenario import Context
from tests.os.guest.initramfs import CALLS, FINAL
from tests.os.guest.kernel import Kernel
from tests.os.guest.steps import cmos_set_bits, cmos_show, cmos_write, mark, os_clock_write
from tests.os.in_place.run import BootLog, BootPlan, Run, run_boots
from tests.os.services.cases import (DATE_FIELDS, EFI_SUCCESS, SET_TIME, clock_of, date_time,
                                     efi_time_variable, rtc_alarm_variable, status_name,
                                     time_argument)
from tests.os.services.log import CallResult
from tools.qemu.cmos_clock import (CMOS_REPAIR_MARK, CMOS_REPAIR_MARKER, RTC_STATUS_B_AIE,
                                   RTC_HOURS_ALARM, RTC_MINUTES_ALARM, RTC_SECONDS_ALARM,
                                   RTC_DAY_OF_MONTH, RTC_DIVIDER_IN_RESET, RTC_HOURS, RTC_MINUTES,
                                   RTC_MONTH, RTC_SECONDS, RTC_STATUS_A, RTC_STATUS_B,
                                   RTC_STATUS_B_SET, bcd, from_bcd)

NAME = "os.resets_in_place"

# Boot 1 sets the clock as the services cases do (zone -300, daylight 1) and an alarm whose
# zone and daylight flags differ from the clock's and from the alarm's default record, at a time
# of day the clock does not reach during the run.
SET_AT = date_time([SET_TIME[field] for field in DATE_FIELDS])
ALARM = dict(year=2032, month=11, day=23, hour=6, minute=45, second=30, timezone=540,
             daylight=3)
# What boot 2's kernel writes to the clock, within the years its clock driver takes.
OS_CLOCK = datetime.datetime(2033, 3, 4, 5, 6, 7)
# Planted in CMOS byte 0x50 by boot 1: the clock check at load writes its mark there only when
# it repairs.
PLANTED = 0x5A
# What boot 3 leaves in the halted clock: a month and a day of the month no calendar has.
BAD_MONTH, BAD_DAY = 0x13, 0x32
# Boot 3 halts the clock twice over: status B's SET, and status A's divider held in reset. The
# check at load resumes a clock it finds halted by SET before it reads it, and QEMU's clock,
# released from SET while its divider runs, takes the bytes it holds for a time and makes them
# one (month 0x13, day 0x32 of 2033 became 2034-02-01), which a board's clock does not: there
# the bytes stay as written. With the divider in reset QEMU keeps them as well, so the next
# boot's check finds the bad date, as it would on a board.
HALTED_CLOCK = ((RTC_STATUS_B, RTC_STATUS_B_SET), (RTC_STATUS_A, RTC_DIVIDER_IN_RESET))

# How far a clock may be from the time set plus the host seconds between two marks: the clock
# counts whole seconds, each mark follows its call by the rest of the module's run, and
# hwclock writes on a second's boundary.
CLOCK_SLACK_SECONDS = 3


def expect_clock(boot: BootLog, reading: CallResult, start: datetime.datetime,
                 passed: tuple[float, float] | None, zone: int, daylight: int) -> None:
    """A GetTime that read `start` plus `passed` (host seconds, at least and at most) and the
    zone and daylight flags."""
    clock = clock_of(reading)
    if not boot.check(reading.status == EFI_SUCCESS and clock,
                      f"GetTime gave {status_name(reading.status)} and no valid time: "
                      f"{reading.describe()}") or clock is None:
        return
    if passed is None:
        boot.check(False, "a mark of its run is missing from the console")
    else:
        late = (clock - start).total_seconds()
        boot.check(passed[0] - CLOCK_SLACK_SECONDS <= late <= passed[1] + CLOCK_SLACK_SECONDS,
                   f"the clock reads {clock}, {late:.0f} s from {start}, while "
                   f"{passed[0]:.1f} to {passed[1]:.1f} s passed")
    boot.check((reading["timezone"], reading["daylight"]) == (zone, daylight),
               f"GetTime gave zone {reading['timezone']} and daylight {reading['daylight']}, "
               f"expected {zone} and {daylight}: {reading.describe()}")


def expect_alarm(boot: BootLog, reading: CallResult, enabled: int, month: int | None) -> None:
    """A GetWakeupTime of the alarm boot 1 set, enabled as given, in the clock's `month`."""
    boot.check(reading.status == EFI_SUCCESS, f"GetWakeupTime gave "
               f"{status_name(reading.status)}: {reading.describe()}")
    wanted = {**ALARM, "month": month, "enabled": enabled}
    wrong = {field: reading[field] for field, value in wanted.items() if reading[field] != value}
    boot.check(not wrong, f"GetWakeupTime differs from {wanted} in {wrong}: {reading.describe()}")


def expect_variables(boot: BootLog, zone: int, daylight: int) -> None:
    """"EfiTime" holds the zone and flags; "RTCALARM" the record of boot 1's alarm."""
    stored = efi_time_variable(zone, daylight)
    boot.check(boot.variables.get("EfiTime") == stored,
               f"EfiTime holds {_hex(boot.variables.get('EfiTime'))}, expected {stored.hex(' ')}")
    alarm = rtc_alarm_variable(ALARM["year"], ALARM["day"], ALARM["timezone"], ALARM["daylight"])
    boot.check(boot.variables.get("RTCALARM") == alarm,
               f"RTCALARM holds {_hex(boot.variables.get('RTCALARM'))}, expected "
               f"{alarm.hex(' ')}")


def expect_mark(boot: BootLog, wanted: int, why: str) -> None:
    found = boot.cmos.get(CMOS_REPAIR_MARKER)
    boot.check(found == wanted, f"CMOS byte {CMOS_REPAIR_MARKER:#04x} is "
               f"{_hex_byte(found)}, expected {wanted:#04x}: {why}")


def sets_time_zone_and_alarm(run: Run, boot: BootLog) -> None:
    written, armed, alarm = boot.results(CALLS) or (None,) * 3
    (reset,) = boot.results(FINAL) or (None,)
    if written and armed and alarm:
        for result in (written, armed):
            boot.check(result.status == EFI_SUCCESS, f"{result.call} gave "
                       f"{status_name(result.status)}: {result.describe()}")
        expect_alarm(boot, alarm, 1, SET_TIME["month"])
    if reset:
        boot.check("calling" in reset.words and "returned" not in reset.words,
                   f"the warm reset was not made, or returned: {reset.describe()}")
    expect_variables(boot, SET_TIME["timezone"], SET_TIME["daylight"])
    # The module's ResetSystem call skips the kernel's shutdown of its devices (whose clock
    # driver turns the alarm interrupt off), so the reset finds the alarm as SetWakeupTime left
    # it.
    before = run.reset.before
    if not before:
        boot.check(False, run.reset.describe())
    else:
        alarm_registers = tuple(bcd(ALARM[field]) for field in ("hour", "minute", "second"))
        found = tuple(before[index]
                      for index in (RTC_HOURS_ALARM, RTC_MINUTES_ALARM, RTC_SECONDS_ALARM))
        boot.check(before[RTC_STATUS_B] & RTC_STATUS_B_AIE and found == alarm_registers and
                   before[CMOS_REPAIR_MARKER] == PLANTED,
                   f"at its reset the clock did not hold the alarm enabled at "
                   f"{alarm_registers} and {PLANTED:#04x} in byte {CMOS_REPAIR_MARKER:#04x}: "
                   f"{run.reset.describe()}")


def finds_all_kept(run: Run, boot: BootLog) -> None:
    clock, alarm = boot.results(CALLS) or (None, None)
    if clock and alarm:
        expect_clock(boot, clock, SET_AT, run.elapsed("b1_calls", "b2_calls"),
                     SET_TIME["timezone"], SET_TIME["daylight"])
        # A board's reset keeps the alarm enable in status B; QEMU's clears it (the measured
        # reset says what it did), and the kernel's clock driver turns the alarm interrupt off
        # when it starts in any case. So the enable is reported as the register holds it, and
        # what is checked to have survived is what the driver can know: the alarm's time of day
        # in the registers and the rest of it in "RTCALARM".
        status_b = boot.cmos.get(RTC_STATUS_B)
        if status_b is None:
            boot.check(False, "the guest did not read status B")
        else:
            expect_alarm(boot, alarm, int(bool(status_b & RTC_STATUS_B_AIE)), clock["month"])
    after = run.reset.after
    if after and not after[RTC_STATUS_B] & RTC_STATUS_B_AIE:
        print("QEMU's reset cleared the alarm enable in status B, which a board's reset keeps")
    expect_variables(boot, SET_TIME["timezone"], SET_TIME["daylight"])
    expect_mark(boot, PLANTED, "the clock check at load wrote it though the clock was valid")


def reads_what_the_os_wrote(run: Run, boot: BootLog) -> None:
    (clock,) = boot.results(CALLS) or (None,)
    if clock:
        expect_clock(boot, clock, OS_CLOCK, run.elapsed("b2_os_clock_written", "b3_calls"),
                     SET_TIME["timezone"], SET_TIME["daylight"])
    expect_variables(boot, SET_TIME["timezone"], SET_TIME["daylight"])
    expect_mark(boot, PLANTED, "the clock check at load wrote it though the clock was valid")
    registers = boot.cmos
    date = registers.get(RTC_MONTH), registers.get(RTC_DAY_OF_MONTH)
    halted = all(registers.get(index, 0) & bits == bits for index, bits in HALTED_CLOCK)
    boot.check(halted and date == (BAD_MONTH, BAD_DAY) and halted_time_of_day(boot),
               f"the clock was not left halted with month {BAD_MONTH:#04x} and day "
               f"{BAD_DAY:#04x} beside a valid time of day: {registers}")


def finds_the_clock_repaired(run: Run, boot: BootLog) -> None:
    repair = run.context.board.repair
    halted = halted_time_of_day(run.boots[boot.number - 2])
    (clock,) = boot.results(CALLS) or (None,)
    if clock and halted:
        # The date was bad and the time of day good: the date becomes the board's, the time of
        # day stays. The clock stood still from the corruption until the repair at load.
        passed = run.elapsed("b3_corrupted", "b4_calls")
        expect_clock(boot, clock, datetime.datetime.combine(repair.date, halted),
                     passed and (0.0, passed[1]), repair.time_zone, repair.daylight)
    stored = efi_time_variable(repair.time_zone, repair.daylight)
    boot.check(boot.variables.get("EfiTime") == stored,
               f"EfiTime holds {_hex(boot.variables.get('EfiTime'))}, expected the repair's "
               f"{stored.hex(' ')}")
    expect_mark(boot, CMOS_REPAIR_MARK, "the clock check at load did not mark its repair")


def halted_time_of_day(boot: BootLog) -> datetime.time | None:
    """The time of day boot 3 left in the halted clock, as it read it."""
    hour, minute, second = (from_bcd(boot.cmos.get(index, 0xFF))
                            for index in (RTC_HOURS, RTC_MINUTES, RTC_SECONDS))
    if hour is None or minute is None or second is None:
        return None
    try:
        return datetime.time(hour, minute, second)
    except ValueError:
        return None


def _hex(data: bytes | None) -> str:
    return "nothing" if data is None else data.hex(" ")


def _hex_byte(value: int | None) -> str:
    return "not read" if value is None else f"{value:#04x}"


BOOTS = (
    BootPlan("sets the time, a zone and an alarm, then resets warm",
             calls=(f"settime:{time_argument(**SET_TIME)}",
                    f"setwakeup:1:{time_argument(**ALARM)}", "getwakeup"),
             steps=(cmos_write(CMOS_REPAIR_MARKER, PLANTED),),
             final=("reset:1",), post_codes=(ResetCode(1),), check=sets_time_zone_and_alarm),
    BootPlan("finds the clock, the zone and the alarm kept; the kernel writes the clock",
             calls=("gettime", "getwakeup"),
             steps=(cmos_show(CMOS_REPAIR_MARKER, RTC_STATUS_B), os_clock_write(OS_CLOCK),
                    mark("os_clock_written")),
             final=(), post_codes=(ResetCode(0),), check=finds_all_kept),
    BootPlan("reads what the kernel wrote, then corrupts the clock",
             calls=("gettime",),
             steps=(cmos_show(CMOS_REPAIR_MARKER),
                    cmos_set_bits(RTC_STATUS_B, RTC_STATUS_B_SET),
                    cmos_write(RTC_STATUS_A, RTC_DIVIDER_IN_RESET),
                    cmos_write(RTC_MONTH, BAD_MONTH), cmos_write(RTC_DAY_OF_MONTH, BAD_DAY),
                    mark("corrupted"),
                    cmos_show(RTC_STATUS_A, RTC_STATUS_B, RTC_MONTH, RTC_DAY_OF_MONTH, RTC_HOURS,
                              RTC_MINUTES, RTC_SECONDS)),
             final=(), post_codes=(ResetCode(0),), check=reads_what_the_os_wrote),
    BootPlan("finds the clock repaired at load",
             calls=("gettime",), steps=(cmos_show(CMOS_REPAIR_MARKER),),
             final=(), post_codes=(), check=finds_the_clock_repaired, last=True),
)


def scenario(context: Context, kernel: Kernel, module: Path) -> None:
    run_boots(context, kernel, module, BOOTS)
