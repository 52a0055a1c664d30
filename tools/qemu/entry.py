# SPDX-License-Identifier: BSD-2-Clause-Patent
"""How every test script that needs the firmware starts: QEMU and OVMF, and whatever else it
fetches first, are there, or the test is skipped with the reason."""

from collections.abc import Callable
from typing import TypeVar

from tools.qemu.machine import require_firmware
from tools.unavailable import Unavailable

# CTest's skip code, the SKIP_RETURN_CODE of every test that can lack something of the machine.
SKIP = 77

Prepared = TypeVar("Prepared")


def skip_unless_available(prepare: Callable[[], Prepared],
                          run: Callable[[Prepared], int]) -> int:
    """SKIP, printing why, where QEMU or OVMF is not installed or `prepare` finds something
    not to be had (it raises Unavailable); otherwise run's exit status, given what prepare
    returned."""
    try:
        require_firmware()
        prepared = prepare()
    except Unavailable as missing:
        print(f"SKIP: {missing}")
        return SKIP
    return run(prepared)
