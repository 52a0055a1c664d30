#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Runs one firmware scenario as a CTest test (run_scenario.py NAME --board BOARD_JSON --image
FILE --log-dir DIR ...), or lists them all (run_scenario.py --list). Exit 0 when every check
held, 1 when one failed, 77 (CTest's skip code) when QEMU or OVMF is not installed, or what
the scenario needs beyond them (gdb for the debugger's, swtpm for the reset notifications')."""

import sys
from collections.abc import Callable
from pathlib import Path

from tests.firmware.scenarios import (boot_manager, clock_repair, conformance, debugger, flash,
                                      load, on_board, reset, reset_notify, shell_time, stall,
                                      virtual_mode, window_driver)
from tests.harness.scenario import Scenario, listed, run_scenario, scenario_parser
from tools.qemu.gdb import require_gdb
from tools.qemu.platform_devices import require_swtpm

SCENARIOS: dict[str, Scenario] = {
    name: scenario
    for module in (boot_manager, clock_repair, conformance, debugger, flash, load, on_board,
                   reset, reset_notify, shell_time, stall, virtual_mode, window_driver)
    for name, scenario in module.SCENARIOS.items()
}

# What a scenario needs of the machine beyond QEMU and OVMF, looked for before it boots, so
# that it is skipped where that is missing.
NEEDS: dict[str, Callable[[], None]] = {
    **dict.fromkeys(debugger.SCENARIOS, require_gdb),
    **dict.fromkeys(reset_notify.SCENARIOS, require_swtpm),
}


def prepared(name: str) -> Scenario:
    """The scenario, once what it needs is found (Unavailable where it is not)."""
    if name in NEEDS:
        NEEDS[name]()
    return SCENARIOS[name]


def main() -> int:
    if listed(SCENARIOS):
        return 0
    parser = scenario_parser(SCENARIOS, __doc__)
    parser.add_argument("--conformance", type=Path, help="the conformance application")
    parser.add_argument("--virtual-mode", type=Path,
                        help="the application that switches to virtual mode")
    parser.add_argument("--symbol-file", type=Path, help="the image's symbol file, for gdb")
    args = parser.parse_args()
    return run_scenario(args, lambda: prepared(args.scenario), conformance=args.conformance,
                        virtual_mode=args.virtual_mode, symbol_file=args.symbol_file)


if __name__ == "__main__":
    sys.exit(main())
