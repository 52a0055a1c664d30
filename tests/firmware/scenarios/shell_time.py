# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The shell's date and time commands over the driver's GetTime and SetTime."""

import datetime
import re

from tests.firmware.scenarios.load import check_loaded, script_loading_driver
from tests.harness.scenario import Context
from tools.board.board_json import UNSPECIFIED_TIME_ZONE
from tools.driver_variables import RTC_VARIABLE_GUID
from tools.qemu.machine import fresh_vars
from tools.qemu.ovmf import Result, ShellScript

DMPSTORE_RTC = f"dmpstore -guid {RTC_VARIABLE_GUID}"
DATE = re.compile(r"^(\d\d)/(\d\d)/(\d{4})$", re.M)
TIME = re.compile(r"^(\d\d):(\d\d):(\d\d) \((LOCAL|UTC[+-]\d\d:\d\d)\)$", re.M)
EFI_TIME_VARIABLE = re.compile(
    rf"Variable NV\+RT\+BS '{RTC_VARIABLE_GUID}:EfiTime' DataSize = 0x03\n"
    r"  00000000: ((?:[0-9A-F]{2} ){3})")

# A clock read twice a few commands apart, under software emulation on a busy machine; the
# bound only has to tell a clock that runs from one that is wrong.
MAX_SECONDS_BETWEEN_READINGS = 120


def shell_date(date: datetime.date) -> str:
    """A date as the shell's `date` prints it."""
    return f"{date.month:02}/{date.day:02}/{date.year:04}"


def shell_zone(time_zone: int) -> str:
    """EFI_TIME's TimeZone as the shell's `time` shows it: LOCAL when unspecified, otherwise
    local time's offset from UTC, which is TimeZone's opposite (-60 shows as UTC+01:00)."""
    if time_zone == UNSPECIFIED_TIME_ZONE:
        return "LOCAL"
    hours, minutes = divmod(abs(time_zone), 60)
    return f"UTC{'-' if time_zone > 0 else '+'}{hours:02}:{minutes:02}"


def stored_zone(time_zone: int, daylight: int) -> str:
    """The bytes of an 'EfiTime' record as dmpstore prints them (EFI_TIME_VARIABLE's group)."""
    record = time_zone.to_bytes(2, "little", signed=True) + bytes([daylight])
    return "".join(f"{byte:02X} " for byte in record)


def read_clock(context: Context, result: Result, date_step: int,
               time_step: int) -> tuple[datetime.datetime | None, str | None]:
    """The date and time the shell printed, as a datetime and the zone text."""
    date = DATE.search(result.output_of(date_step) or "")
    time = TIME.search(result.output_of(time_step) or "")
    if date is None or time is None:
        context.check(False, f"no date or time printed: {result.describe()}")
        return None, None
    month, day, year = map(int, date.groups())
    hour, minute, second = map(int, time.groups()[:3])
    return datetime.datetime(year, month, day, hour, minute, second), time.group(4)


def reads_firmware_clock(context: Context) -> None:
    # The firmware's own clock service first, then ours over the same clock registers.
    script = ShellScript()
    before = script.run("date"), script.run("time")
    load = script.run(r"load fs0:\ChipsetRuntimeDxe.efi")
    after = script.run("date"), script.run("time")
    result = context.boot().run(script)
    context.check_ended(result, "finished")
    check_loaded(context, result, load)
    firmware_clock, _ = read_clock(context, result, *before)
    driver_clock, zone = read_clock(context, result, *after)
    if firmware_clock and driver_clock:
        elapsed = (driver_clock - firmware_clock).total_seconds()
        context.check(0 <= elapsed <= MAX_SECONDS_BETWEEN_READINGS,
                      f"the driver read {driver_clock}, the firmware {firmware_clock}")
        context.check(zone == "LOCAL",
                      f"no 'EfiTime' yet, so the zone is unspecified; the shell showed {zone}")


def set_time_stores_zone(context: Context) -> None:
    script, load = script_loading_driver()
    script.run("time 14:22:05 -tz 60")
    date, time = script.run("date"), script.run("time")
    variables = script.run(DMPSTORE_RTC)
    vars_file = context.log_dir / "vars.fd"
    fresh_vars(vars_file)
    result = context.boot("set", vars_file=vars_file).run(script)
    context.check_ended(result, "finished")
    check_loaded(context, result, load)
    clock, zone = read_clock(context, result, date, time)
    if clock:
        set_at = datetime.datetime.combine(clock.date(), datetime.time(14, 22, 5))
        late = (clock - set_at).total_seconds()
        context.check(0 <= late <= MAX_SECONDS_BETWEEN_READINGS,
                      f"after setting 14:22:05 the clock read {clock.time()}")
        context.check(zone == "UTC+01:00", f"the zone read back as {zone}")
    # The shell passes -60 for UTC+01:00: the record holds TimeZone -60 and Daylight 0.
    stored = EFI_TIME_VARIABLE.search(result.output_of(variables) or "")
    context.check(stored and stored.group(1) == "C4 FF 00 ",
                  f"'EfiTime' not stored as C4 FF 00: {result.output_of(variables)!r}")

    # A new boot with the same store: OVMF's own clock knows nothing of the zone, the
    # driver reads it back from 'EfiTime' once loaded.
    script, load = script_loading_driver()
    time = script.run("time")
    result = context.boot("reboot", vars_file=vars_file).run(script)
    context.check_ended(result, "finished")
    check_loaded(context, result, load)
    shown = TIME.search(result.output_of(time) or "")
    context.check(shown and shown.group(4) == "UTC+01:00",
                  f"after a new boot the zone was not read from 'EfiTime': "
                  f"{result.output_of(time)!r}")


SCENARIOS = {
    "shell_time.reads_firmware_clock": reads_firmware_clock,
    "shell_time.set_time_stores_zone": set_time_stores_zone,
}
