# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The on-board check (OnBoardCheck.efi) run from the shell over the platform's flash image, as
an integrator runs it on a board: its cases pass, and afterwards the shell finds the clock
where it would have been, the alarm's registers and the driver's variables as they were."""

import re

from tests.firmware.scenarios.conformance import check_application
from tests.firmware.scenarios.shell_time import DMPSTORE_RTC, read_clock
from tests.harness.scenario import Context, given
from tools.qemu.cmos_clock import (CMOS_DATA, CMOS_INDEX, RTC_HOURS_ALARM, RTC_MINUTES_ALARM,
                                   RTC_SECONDS_ALARM, RTC_STATUS_B, RTC_STATUS_D)
from tools.qemu.flash_images import PLATFORM
from tools.qemu.ovmf import Boot, Result, ShellScript

APPLICATION = "OnBoardCheck.efi"
ALARM_REGISTERS = (RTC_SECONDS_ALARM, RTC_MINUTES_ALARM, RTC_HOURS_ALARM, RTC_STATUS_B,
                   RTC_STATUS_D)
# An alarm of the scenario's own before the check, enabled, so that what is put back is not
# what the cases leave or the machine starts with: 13:45:21, and status B's alarm enable
# beside 24-hour BCD mode.
PLANTED_ALARM = {RTC_SECONDS_ALARM: 0x21, RTC_MINUTES_ALARM: 0x45, RTC_HOURS_ALARM: 0x13,
                 RTC_STATUS_B: 0x22}
# The shell's mm -n prints a byte read as "0x26".
MM_BYTE = re.compile(r"^0x([0-9A-Fa-f]{2})$", re.M)


def mm_write(script: ShellScript, port: int, value: int) -> None:
    script.run(f"mm {port:x} {value:x} -IO -w 1 -n")


def read_alarm(script: ShellScript) -> list[int]:
    """The steps that print each alarm register, read through the shell's mm."""
    steps = []
    for index in ALARM_REGISTERS:
        mm_write(script, CMOS_INDEX, index)
        steps.append(script.run(f"mm {CMOS_DATA:x} -IO -w 1 -n"))
    return steps


def alarm_bytes(result: Result, steps: list[int]) -> list[int | None]:
    values = []
    for step in steps:
        found = MM_BYTE.search(result.output_of(step) or "")
        values.append(int(found.group(1), 16) if found else None)
    return values


def check_puts_back(context: Context) -> None:
    script = ShellScript()
    # A zone of its own, so that "EfiTime" holds bytes the cases change.
    script.run("time 10:20:30 -tz 60")
    for index, value in PLANTED_ALARM.items():
        mm_write(script, CMOS_INDEX, index)
        mm_write(script, CMOS_DATA, value)
    alarm_before = read_alarm(script)
    variables_before = script.run(DMPSTORE_RTC)
    clock_before = script.run("date"), script.run("time")
    application = script.run(rf"fs0:\{APPLICATION}")
    clock_after = script.run("date"), script.run("time")
    variables_after = script.run(DMPSTORE_RTC)
    alarm_after = read_alarm(script)
    # The image build writes the check beside the conformance application.
    on_board = given(context.conformance, "--conformance").parent / APPLICATION
    result = Boot(context.name, context.log_dir, files={APPLICATION: on_board},
                  timer=context.timer, code=context.flash_image(PLATFORM),
                  window_in_shell=False).run(script)
    context.check_ended(result, "finished")
    output = result.output_of(application) or ""
    context.check("CANNOT PUT BACK" not in output, f"the check could not put back: {output!r}")
    check_application(context, result, output, resets=())

    found, left = alarm_bytes(result, alarm_before), alarm_bytes(result, alarm_after)
    context.check(None not in found and found == left,
                  f"alarm registers (seconds, minutes, hours, B, D) {found} before, {left} after")
    context.check(found[:4] == list(PLANTED_ALARM.values()),
                  f"the planted alarm reads {found[:4]}")
    before = result.output_of(variables_before) or ""
    after = result.output_of(variables_after) or ""
    context.check("EfiTime" in before and before == after,
                  f"the driver's variables before:\n{before}\nafter:\n{after}")

    # Each reading drops the fraction of its second, so the readings' difference stands within
    # a second either way of the clock's true advance; that is within a second of the host
    # time passed between the readings where the check put the clock back within a second.
    start, _ = read_clock(context, result, *clock_before)
    end, _ = read_clock(context, result, *clock_after)
    passed = result.between_marks(clock_before[1], clock_after[1] + 1)
    if start and end and passed:
        advance = (end - start).total_seconds()
        print(f"the clock advanced {advance:.0f} s while {passed[0]:.2f}-{passed[1]:.2f} s "
              "of host time passed")
        context.check(passed[0] - 2 < advance < passed[1] + 2,
                      f"the clock advanced {advance} s, {passed} s of host time passed")


SCENARIOS = {"flash.on_board_check_puts_back": check_puts_back}
