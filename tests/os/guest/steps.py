"""The guest's own steps, as a boot's steps file names them: one line each, a function of the
init script (guest/init) and its arguments."""

import datetime


def mark(name: str) -> str:
    """Prints the boot's mark NAME ("==bN_NAME=="), whose time the host keeps."""
    return f"mark {name}"


def cmos_write(index: int, value: int) -> str:
    """Writes a CMOS byte through the ports, as any program of the system could."""
    return f"cmos_write {index:#04x} {value:#04x}"


def cmos_set_bits(index: int, mask: int) -> str:
    """Sets the bits of `mask` in a CMOS byte, keeping the others."""
    return f"cmos_set_bits {index:#04x} {mask:#04x}"


def cmos_show(*indices: int) -> str:
    """Prints CMOS bytes ("os-test: cmos 0x50 = 5a", read back by log.cmos)."""
    return "cmos_show " + " ".join(f"{index:#04x}" for index in indices)


def os_clock_write(when: datetime.datetime) -> str:
    """The operating system's clock driver writes the clock with `when` as UTC."""
    return f"os_clock_write {when:%Y-%m-%d %H:%M:%S}"
