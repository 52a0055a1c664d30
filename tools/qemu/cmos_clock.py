# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The CMOS clock as the tests reach it through the processor's ports: the index and data
ports, the registers by their indices and the bits of them the tests look at, the CMOS byte
the clock check at load marks when it repairs, and the clock's binary-coded decimal.

The names and values are those of the driver's platform/registers/cmos.h and rtc_registers.h
(tests/firmware/header_mirrors_test.py holds them to the headers), but for OWN: values of the
tests' own that no header declares."""

CMOS_INDEX = 0x70
CMOS_DATA = 0x71

RTC_SECONDS, RTC_MINUTES, RTC_HOURS = 0x00, 0x02, 0x04
RTC_SECONDS_ALARM, RTC_MINUTES_ALARM, RTC_HOURS_ALARM = 0x01, 0x03, 0x05
RTC_DAY_OF_MONTH, RTC_MONTH, RTC_YEAR = 0x07, 0x08, 0x09
RTC_STATUS_A = 0x0A
RTC_STATUS_B = 0x0B
RTC_STATUS_B_SET = 0x80  # updates halted
RTC_STATUS_B_AIE = 0x20  # alarm interrupt enable
RTC_STATUS_D = 0x0D  # bits 0-5: the alarm's day of the month, where the chipset keeps it

# What the clock check at load writes to CMOS byte 0x50 when it repairs the clock, and only
# then.
CMOS_REPAIR_MARKER = 0x50
CMOS_REPAIR_MARK = 0xEE

# Status A with the divider held in reset: the time registers stand still with what was
# written. The driver never writes it; the tests freeze the clock with it.
RTC_DIVIDER_IN_RESET = 0x66
OWN = frozenset({"RTC_DIVIDER_IN_RESET"})


def bcd(value: int) -> int:
    """0 to 99 as the clock's registers hold it: 59 is 0x59."""
    return value // 10 * 16 + value % 10


def from_bcd(byte: int) -> int | None:
    """A register's two decimal digits as a number, or None where a nibble is no digit."""
    high, low = divmod(byte, 16)
    return high * 10 + low if high <= 9 and low <= 9 else None
