#!/usr/bin/env python3
"""The layering check finds what it is for: on small trees of its own, each kind of forbidden
include or raw register access is reported with its file and line, and a tree that keeps to
the rules passes."""

import pathlib
import tempfile
import unittest

from tests.layering.check_layering import violations


def tree(files):
    root = pathlib.Path(tempfile.mkdtemp(prefix="layering-"))
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return root


GOOD = {
    "platform/hardware.h": '#include <stdint.h>\n#include "hardware_backend.h"\n',
    "platform/uefi/uefi_base.h": "#include <stddef.h>\n",
    "platform/uefi/table.h": '#include "uefi_base.h"\n',
    "rtc/clock.h": '#include "platform/uefi/uefi_base.h"\n',
    "rtc/clock.cpp": '#include "rtc/clock.h"\n#include "platform/chipset_io.h"\n',
    "platform/chipset_io.h": '#include "platform/hardware.h"\n',
    "platform/chipset_io.cpp": "uint8_t ReadRegister(IoRegister8 R) { return IoRead8(R.Port); }\n",
    "reset/reset.cpp": '#include "rtc/clock.h"\n',
    "driver/entry.cpp": '#include "reset/reset.h"\n#include "rtc/clock.h"\n',
    "reset/reset.h": "",
    "reset/reset_hooks.h": '#include "platform/uefi/uefi_base.h"\n',
    "reset/sleep.h": "",
    "boards/demo/board_hooks.cpp": ('#include "reset/reset_hooks.h"\n'
                                    '#include "platform/chipset_io.h"\n'
                                    '#include "board/board_settings.h"\n'),
}


class LayeringCheck(unittest.TestCase):
    def test_a_tree_that_keeps_to_the_table_passes(self):
        self.assertEqual(list(violations(tree(GOOD))), [])

    def test_each_break_of_the_rules_is_reported_where_it_is(self):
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
            ("rtc/clock.cpp", "  IoWrite8(0x70, Index);\n",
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
            ("boards/demo/board_hooks.cpp", "  IoWrite8(0x72, 0x9E);\n",
             "IoWrite8 outside the register access: read and write the register's declaration"),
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

    def test_a_board_outside_the_tree_is_held_to_the_same_rules(self):
        root = tree(GOOD)
        board = tree({"board_hooks.cpp": '#include "rtc/clock.h"\n'})
        found = list(violations(root, [str(board)]))
        self.assertEqual(found, [(str(board.resolve() / "board_hooks.cpp"), 1,
                                  'a board may not include "rtc/clock.h"')])


if __name__ == "__main__":
    unittest.main()
