#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The reader of QEMU's trace (tools/qemu/platform_devices.py) on lines QEMU 7.2 printed at a
reset over OVMF's drivers, less the space that ends each line of bytes: a dump's bytes gathered
from its lines, with or without the timestamps QEMU puts first under -msg timestamp=on, events
of other kinds passed over, and a dump that stops short refused rather than read as another
command."""

import unittest

from tools.qemu.platform_devices import TPM2_SHUTDOWN_CLEAR, TraceUnreadable, read_trace

# The end of a boot's trace: the controller enabled, a response of 43 bytes over three lines,
# TPM2_Shutdown and its response, the controller's shutdown.
RESET = """\
pci_nvme_mmio_start_success setting controller enable bit succeeded
tpm_util_show_buffer direction: From TPM len: 43
80 01 00 00 00 2B 00 00 00 00 00 00 00 00 05 00
00 00 04 00 04 03 FF FF FF 00 0B 03 FF FF FF 00
0C 03 FF FF FF 00 0D 03 FF FF FF
pci_nvme_mmio_write addr 0x14 data 0x460001 size 4
tpm_util_show_buffer direction: To TPM len: 12
80 01 00 00 00 0C 00 00 01 45 00 00
tpm_util_show_buffer direction: From TPM len: 10
80 01 00 00 00 0A 00 00 00 00
pci_nvme_mmio_shutdown_set shutdown bit set
"""
RESPONSE = bytes.fromhex("80010000002B000000000000000005000000040004"
                         "03FFFFFF000B03FFFFFF000C03FFFFFF000D03FFFFFF")
EVENTS = (("nvme_start",), ("from_tpm", RESPONSE), ("to_tpm", TPM2_SHUTDOWN_CLEAR),
          ("from_tpm", bytes.fromhex("80010000000A00000000")), ("nvme_shutdown",))


def timestamped(trace: str) -> str:
    return "".join(f"4242@1700000000.{n:06}:{line}" if line[:2].islower() else line
                   for n, line in enumerate(trace.splitlines(keepends=True)))


class TraceReader(unittest.TestCase):
    def test_read(self) -> None:
        for name, text in (("plain", RESET), ("timestamped", timestamped(RESET))):
            with self.subTest(name):
                trace = read_trace(text)
                self.assertEqual(trace.events, EVENTS)
                self.assertEqual(trace.tpm_shutdowns(), 1)

    def test_dump_cut_short(self) -> None:
        lines = RESET.splitlines(keepends=True)
        for name, text in (("a line of the response missing", lines[:3] + lines[4:]),
                           ("the trace ends in the command", lines[:7])):
            with self.subTest(name), self.assertRaises(TraceUnreadable):
                read_trace("".join(text))


if __name__ == "__main__":
    unittest.main()
