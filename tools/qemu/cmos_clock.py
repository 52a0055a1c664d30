"""The CMOS clock as the tests reach it through the processor's ports: the index and data
ports, the registers by their indices and the bits of them the tests look at, the CMOS byte
the clock check at load marks when it repairs, and the clock's binary-coded decimal."""

CMOS_INDEX_PORT = 0x70
CMOS_DATA_PORT = 0x71

RTC_SECONDS, RTC_MINUTES, RTC_HOURS = 0x00, 0x02, 0x04
RTC_ALARM_SECONDS, RTC_ALARM_MINUTES, RTC_ALARM_HOURS = 0x01, 0x03, 0x05
RTC_DAY_OF_MONTH, RTC_MONTH, RTC_YEAR = 0x07, 0x08, 0x09
RTC_STATUS_A = 0x0A
RTC_DIVIDER_IN_RESET = 0x66  # status A: the time registers stand still with what was written
RTC_STATUS_B = 0x0B
RTC_UPDATES_HALTED = 0x80  # status B bit 7 (SET)
RTC_ALARM_ENABLE = 0x20  # status B bit 5
RTC_STATUS_D = 0x0D  # bits 0-5: the alarm's day of the month, where the chipset keeps it

# What the clock check at load writes to CMOS byte 0x50 when it repairs the clock, and only
# then.
REPAIR_MARK_INDEX = 0x50
REPAIR_MARK = 0xEE


def bcd(value: int) -> int:
    """0 to 99 as the clock's registers hold it: 59 is 0x59."""
    return value // 10 * 16 + value % 10


def from_bcd(byte: int) -> int | None:
    """A register's two decimal digits as a number, or None where a nibble is no digit."""
    high, low = divmod(byte, 16)
    return high * 10 + low if high <= 9 and low <= 9 else None
