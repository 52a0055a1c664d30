#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The layering check finds what it is for: on small trees of its own, each kind of forbidden
include, raw register access, use of the hardware seam by a board, inline assembly outside the
seam's backend or CMOS port outside the access layer is reported with its file and line, and a
tree that keeps to the rules passes."""

import pathlib
import tempfile
import unittest

from tests.layering.check_layering import violations


def tree(files: dict[str, str]) -> pathlib.Path:
    root = pathlib.Path(tempfile.mkdtemp(prefix="layering-"))
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return root


GOOD = {
    "platform/hardware.h": '#include <stdint.h>\n#include HARDWARE_BACKEND_HEADER\n',
    "platform/uefi/uefi_base.h": "#include <stddef.h>\n",
    "platform/uefi/table.h": '#include "uefi_base.h"\n',
    "rtc/clock.h": '#include "platform/uefi/uefi_base.h"\n',
    "rtc/clock.cpp": '#include "rtc/clock.h"\n#include "platform/chipset_io.h"\n',
    "platform/chipset_io.cpp": "uint8_t ReadRegister(IoRegister8 R) { return IoRead8(R.Port); }\n",
    # The access layer names the CMOS ports, and 0x70 means other things in the UEFI tables.
    "platform/registers/cmos.h": ("inline constexpr IoRegister8 CMOS_INDEX = {0x70};\n"
                                  "inline constexpr IoRegister8 CMOS_EXT_DATA = {0x73};\n"),
    "platform/chipset_io.h": ('#include "platform/hardware.h"\n'
                              "  WriteRegister(CMOS_DATA, ReadRegister(CMOS_INDEX) & 0x7F);\n"),
    "platform/uefi/system_table.h": "static_assert(offsetof(EFI_SYSTEM_TABLE, Table) == 0x70);\n",
    # Above it, a comment may name them, and other numbers and names are not mistaken for them.
    "rtc/clock_bytes.cpp": ("// Bank 0 is behind ports 0x70/0x71 (CMOS_INDEX, CMOS_DATA).\n"
                            "constexpr UINT32 Bound = 0x700 + 0x170 + 0x7F + 0x74;\n"
                            "  ReadRegister(RTC_CMOS_INDEX_OF_YEAR);\n"),
    "reset/reset.cpp": '#include "rtc/clock.h"\n',
    "driver/entry.cpp": '#include "reset/reset.h"\n#include "rtc/clock.h"\n',
    "reset/reset.h": "",
    "reset/reset_hooks.h": '#include "platform/uefi/uefi_base.h"\n',
    "reset/sleep.h": "",
    # The image's backend alone writes inline assembly; the services use the processor's
    # operations of the seam, a board the access layer's wrapper of them.
    "platform/x86/hardware_backend.h": ('  __asm__ volatile("cli" : : : "memory");\n'
                                        '  asm volatile("outb %0, %1" : : "a"(V), "Nd"(P));\n'),
    "platform/interrupts_masked.h": '#include "platform/hardware.h"\n',
    "reset/halt.cpp": "  WriteBackInvalidateCaches();\n  CpuDeadLoop();\n",
    "boards/demo/board_hooks.cpp": ('#include "reset/reset_hooks.h"\n'
                                    '#include "platform/chipset_io.h"\n'
                                    '#include "platform/interrupts_masked.h"\n'
                                    '#include "board/board_settings.h"\n'
                                    "  const InterruptsMasked Masked; // not asm(\"cli\")\n"
                                    "  WriteRegister(EC_ASM_STATE, Disasm(1));\n"),
}


THROUGH = "reach the chipset through the access layer (platform/chipset_io.h)"


class LayeringCheck(unittest.TestCase):
    def test_a_tree_that_keeps_to_the_table_passes(self) -> None:
        self.assertEqual(list(violations(tree(GOOD))), [])

    def test_each_break_of_the_rules_is_reported_where_it_is(self) -> None:
        cases = [
            # (file, its text, the message expected)
            ("rtc/clock.cpp", '#include "reset/reset.h"\n',
             'rtc/ may not include "reset/reset.h"'),
            ("rtc/clock.cpp", '#include "driver/entry.h"\n',
             'rtc/ may not include "driver/entry.h"'),
            ("platform/io.cpp", '#include "rtc/clock.h"\n',
             'platform/ may not include "rtc/clock.h"'),
            ("platform/uefi/table.h", '#include "platform/hardware.h"\n',
             'platform/uefi/ may not include "platform/hardware.h"'),
            ("metronome/tick.cpp", '#include "rtc/clock.h"\n',
             'metronome/ may not include "rtc/clock.h"'),
            ("reset/reset.cpp", '#include "sim/machine/machine.h"\n',
             '"sim/machine/machine.h" is outside the driver'),
            ("rtc/clock.cpp", "#include <vector>\n", "<vector> is not a freestanding header"),
            ("rtc/clock.cpp", '#include "hardware_backend.h"\n',
             '"hardware_backend.h" is outside the driver'),
            ("rtc/clock.cpp", '#include "rtc/missing.h"\n', '"rtc/missing.h" does not exist'),
            ("rtc/clock.cpp", "  IoWrite8(Port, Index);\n",
             "IoWrite8 outside the register access: read and write the register's declaration"),
            ("metronome/tick.cpp", "  return MmioRead32 (Base + 0x808);\n",
             "MmioRead32 outside the register access: read and write the register's declaration"),
            ("platform/uefi/table.h", '#include "../hardware.h"\n',
             'platform/uefi/ may not include "platform/hardware.h"'),
            # A board uses the access layer and the hook declarations, nothing else of the
            # driver; the driver sees a board only through the generated settings.
            ("boards/demo/board_hooks.cpp", '#include "reset/sleep.h"\n',
             'a board may not include "reset/sleep.h"'),
            ("boards/demo/board_hooks.cpp", '#include "driver/entry.h"\n',
             'a board may not include "driver/entry.h"'),
            ("boards/demo/board_hooks.cpp", "  IoWrite8(Port, 0x9E);\n",
             "IoWrite8 outside the register access: read and write the register's declaration"),
            ("boards/demo/board_hooks.cpp", "  MmioWrite32(Base + 0x40, 1);\n",
             "MmioWrite32 outside the register access: read and write the register's "
             "declaration"),
            # Nor the rest of the hardware seam: its processor operations and its headers.
            ("boards/demo/board_hooks.cpp", "  DisableInterrupts();\n",
             "DisableInterrupts in a board, an operation of the hardware seam: " + THROUGH),
            ("boards/demo/board_hooks.cpp", "  CpuDeadLoop ();\n",
             "CpuDeadLoop in a board, an operation of the hardware seam: " + THROUGH),
            ("boards/demo/board_hooks.cpp", '#include "platform/hardware.h"\n',
             'a board may not include "platform/hardware.h", the hardware seam: ' + THROUGH),
            ("boards/demo/board_hooks.cpp", '#include "hardware_backend.h"\n',
             'a board may not include "hardware_backend.h", the hardware seam: ' + THROUGH),
            ("boards/demo/board_hooks.cpp", '#include "platform/x86/hardware_backend.h"\n',
             'a board may not include "platform/x86/hardware_backend.h", the hardware seam: ' +
             THROUGH),
            # Inline assembly, in each spelling, in a board or anywhere above the backend.
            ("boards/demo/board_hooks.cpp",
             '  __asm__ volatile("outb %0, %1" : : "a"(Value), "Nd"(Port));\n',
             "inline assembly (__asm__) outside the hardware seam's backend: " + THROUGH),
            ("boards/demo/board_hooks.cpp", '  asm volatile("outb %%al, $0x80" : : "a"(Code));\n',
             "inline assembly (asm) outside the hardware seam's backend: " + THROUGH),
            ("boards/demo/board_hooks.cpp", '  __asm("cli");\n',
             "inline assembly (__asm) outside the hardware seam's backend: " + THROUGH),
            ("rtc/clock.cpp", '  asm("pause");\n',
             "inline assembly (asm) outside the hardware seam's backend: " + THROUGH),
            ("platform/chipset_io.cpp", '  __asm__ volatile("inb %1, %0" : "=a"(V) : "Nd"(P));\n',
             "inline assembly (__asm__) outside the hardware seam's backend: " + THROUGH),
            # Only the access layer reaches the CMOS ports, by name or by address.
            ("rtc/clock.cpp", "  WriteRegister(CMOS_DATA, Byte);\n",
             "CMOS port CMOS_DATA outside the access layer: read and write the CMOS byte by its "
             "bank's index"),
            ("rtc/clock.cpp", "  const uint8_t Nmi = ReadRegister(CMOS_INDEX) & 0x80;\n",
             "CMOS port CMOS_INDEX outside the access layer: read and write the CMOS byte by its "
             "bank's index"),
            ("rtc/clock.cpp", "  WriteRegister(CMOS_INDEX, CMOS_INDEX_NMI_MASK | Index);\n",
             "CMOS port CMOS_INDEX outside the access layer: read and write the CMOS byte by its "
             "bank's index"),
            ("reset/reset.cpp", "  return Index & CMOS_INDEX_MASK;\n",
             "CMOS port CMOS_INDEX_MASK outside the access layer: read and write the CMOS byte "
             "by its bank's index"),
            ("driver/entry.cpp", "  WriteRegister(CMOS_EXT_INDEX, 0x9F);\n",
             "CMOS port CMOS_EXT_INDEX outside the access layer: read and write the CMOS byte by "
             "its bank's index"),
            ("metronome/tick.cpp", "  return ReadRegister(CMOS_EXT_DATA);\n",
             "CMOS port CMOS_EXT_DATA outside the access layer: read and write the CMOS byte by "
             "its bank's index"),
            ("rtc/clock.cpp", "constexpr IoRegister8 ClockIndex = {0x70};\n",
             "CMOS port 0x70 outside the access layer: read and write the CMOS byte by its "
             "bank's index"),
            ("rtc/clock.h", "inline constexpr uint16_t CLOCK_DATA_PORT = 0x0071u;\n",
             "CMOS port 0x0071u outside the access layer: read and write the CMOS byte by its "
             "bank's index"),
            ("boards/demo/board_hooks.cpp", "  WriteRegister(IoRegister8{0X72}, 0x9E);\n",
             "CMOS port 0X72 outside the access layer: read and write the CMOS byte by its "
             "bank's index"),
            ("boards/demo/board_hooks.cpp", "  return ReadRegister(IoRegister8{0x73});\n",
             "CMOS port 0x73 outside the access layer: read and write the CMOS byte by its "
             "bank's index"),
            ("reset/reset.cpp", '#include "boards/demo/board_hooks.h"\n',
             '"boards/demo/board_hooks.h" is outside the driver'),
            ("platform/uefi/table.h", '#include "board/board_settings.h"\n',
             'platform/uefi/ may not include "board/board_settings.h"'),
        ]
        for name, text, message in cases:
            with self.subTest(file=name, include=text.strip()):
                files = dict(GOOD)
                files[name] = "// a comment first\n" + text
                found = list(violations(tree(files)))
                self.assertEqual(found, [(name, 2, message)])

    def test_a_raw_access_to_a_cmos_port_breaks_both_rules(self) -> None:
        raw = "{} outside the register access: read and write the register's declaration"
        port = ("CMOS port {} outside the access layer: read and write the CMOS byte by its "
                "bank's index")
        cases = [
            ("rtc/clock.cpp", "  IoWrite8(0x70, Index);\n",
             [raw.format("IoWrite8"), port.format("0x70")]),
            ("boards/demo/board_hooks.cpp", "  IoWrite8(0x72, 0x9E);\n",
             [raw.format("IoWrite8"), port.format("0x72")]),
            ("reset/reset.cpp", "  return IoRead8(CMOS_DATA.Port);\n",
             [raw.format("IoRead8"), port.format("CMOS_DATA")]),
        ]
        for name, text, messages in cases:
            with self.subTest(file=name, line=text.strip()):
                files = dict(GOOD)
                files[name] = text
                found = list(violations(tree(files)))
                self.assertEqual(found, [(name, 1, message) for message in messages])

    def test_a_board_outside_the_tree_is_held_to_the_same_rules(self) -> None:
        root = tree(GOOD)
        board = tree({"board_hooks.cpp": '#include "rtc/clock.h"\n'})
        found = list(violations(root, [str(board)]))
        self.assertEqual(found, [(str(board.resolve() / "board_hooks.cpp"), 1,
                                  'a board may not include "rtc/clock.h"')])


if __name__ == "__main__":
    unittest.main()
