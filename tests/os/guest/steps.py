# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The guest's own steps, as a boot's steps file names them: one line each, a function of the
init script (guest/init) and its arguments."""

import datetime
from collections.abc import Sequence


def steps_file(steps: Sequence[str]) -> bytes:
    """The steps file of the guest's archive: one step a line, as the init script reads it."""
    return "".join(step + "\n" for step in steps).encode()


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


def pci_class_drivers(pci_class: int) -> str:
    """Prints each PCI device of the class and the system's driver bound to it ("os-test: pci
    0000:00:04.0 class 0x010802 driver none")."""
    return f"pci_class_drivers {pci_class:#08x}"
