#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The Python modules that re-state constants of the driver's headers (the CMOS clock's ports,
registers and bits, the POST codes, the chipset window's registers, the driver's variable
GUIDs and name) hold them to those headers, read from the source tree: every such constant is
declared there under the same name, or the name the table gives, with the same value."""

import re
import unittest
from pathlib import Path
from types import ModuleType

from tools import driver_variables
from tools.qemu import chipset_window, cmos_clock, post_codes

ROOT = Path(__file__).resolve().parents[2]

# Each module of register constants and the headers that declare what it re-states.
REGISTER_MIRRORS: list[tuple[ModuleType, tuple[str, ...]]] = [
    (cmos_clock, ("platform/registers/cmos.h", "platform/registers/rtc_registers.h")),
    (post_codes, ("platform/registers/post_codes.h",)),
    (chipset_window, ("platform/registers/chipset_window.h",)),
]

# The driver's variables: the Python constant, the file that declares it, its name there.
VARIABLE_MIRRORS = [
    (driver_variables.RTC_VARIABLE_GUID, "rtc/rtc_variables.h", "RtcVariableGuid"),
    (driver_variables.CAPSULE_VARIABLE_GUID, "reset/capsule_pending.h", "CapsuleVariableGuid"),
    (driver_variables.CAPSULE_VARIABLE_NAME, "reset/capsule_pending.cpp",
     "CapsuleVariableName"),
]

# "inline constexpr TYPE NAME = 0x80;", "... NAME = {0x70};" and "... NAME{0x50};".
_INTEGER = re.compile(r"inline constexpr \w+ (\w+)\s*=?\s*\{?\s*(0x[0-9A-Fa-f]+|\d+)\s*\}?\s*;")
# "inline constexpr EFI_GUID NAME = {0x..., 0x..., 0x..., {0x.., ... 8 bytes}};"
_GUID = re.compile(r"inline constexpr EFI_GUID (\w+)\s*=\s*\{\s*(0x[0-9A-Fa-f]+),\s*"
                   r"(0x[0-9A-Fa-f]+),\s*(0x[0-9A-Fa-f]+),\s*\{([^}]*)\}\s*\}\s*;")
# "const CHAR16 NAME[] = u"...";"
_STRING = re.compile(r"(\w+)\[\]\s*=\s*u\"([^\"]*)\"")


def header_integers(text: str) -> dict[str, int]:
    return {name: int(value, 0) for name, value in _INTEGER.findall(text)}


def header_texts(text: str) -> dict[str, str]:
    """The GUIDs, as the registry form a shell prints, and the UCS-2 strings a file declares."""
    found = dict(_STRING.findall(text))
    for name, data1, data2, data3, tail in _GUID.findall(text):
        rest = [int(byte, 0) for byte in tail.split(",")]
        found[name] = (f"{int(data1, 0):08X}-{int(data2, 0):04X}-{int(data3, 0):04X}-"
                       f"{rest[0]:02X}{rest[1]:02X}-" + "".join(f"{b:02X}" for b in rest[2:]))
    return found


def module_integers(module: ModuleType) -> dict[str, int]:
    """The module's integer constants, but for those it names as its own (OWN)."""
    own: frozenset[str] = getattr(module, "OWN", frozenset())
    return {name: value for name, value in vars(module).items()
            if name.isupper() and type(value) is int and name not in own}


def disagreements(mirrored: dict[str, int], declared: dict[str, int]) -> list[str]:
    return [f"{name} = {value:#x}: " +
            (f"the header says {declared[name]:#x}" if name in declared else "no header has it")
            for name, value in sorted(mirrored.items()) if declared.get(name) != value]


class HeaderMirrors(unittest.TestCase):
    def test_register_constants(self) -> None:
        for module, headers in REGISTER_MIRRORS:
            with self.subTest(module=module.__name__):
                declared: dict[str, int] = {}
                for header in headers:
                    declared |= header_integers((ROOT / header).read_text())
                mirrored = module_integers(module)
                self.assertTrue(mirrored)
                self.assertEqual(disagreements(mirrored, declared), [])

    def test_variables(self) -> None:
        for value, source, name in VARIABLE_MIRRORS:
            with self.subTest(name=name):
                self.assertEqual(header_texts((ROOT / source).read_text()).get(name), value)

    def test_a_changed_header_is_caught(self) -> None:
        header = ("inline constexpr IoRegister8 CMOS_INDEX = {0x72};\n"
                  "inline constexpr CmosRegister RTC_STATUS_B{0x0B};\n")
        self.assertEqual(disagreements({"CMOS_INDEX": 0x70, "RTC_STATUS_B": 0x0B,
                                        "RTC_STATUS_E": 0x0E}, header_integers(header)),
                         ["CMOS_INDEX = 0x70: the header says 0x72",
                          "RTC_STATUS_E = 0xe: no header has it"])
        guid = ("inline constexpr EFI_GUID G = {\n    0x9D0DA369, 0x540B, 0x46F8,"
                " {0x85, 0xA0, 0x2B, 0x5F, 0x2C, 0x30, 0x1E, 0x15}};")
        self.assertEqual(header_texts(guid), {"G": "9D0DA369-540B-46F8-85A0-2B5F2C301E15"})


if __name__ == "__main__":
    unittest.main()
