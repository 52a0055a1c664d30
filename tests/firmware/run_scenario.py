#!/usr/bin/env python3
"""Runs one firmware scenario by name (run_scenario.py NAME --image FILE --log-dir DIR), or
lists them all (run_scenario.py --list)."""

import sys

from harness.scenario import main
from scenarios import (boot_manager, clock_repair, conformance, flash, load, reset, shell_time,
                       stall, virtual_mode, window_driver)

SCENARIOS = {
    name: scenario
    for module in (boot_manager, clock_repair, conformance, flash, load, reset, shell_time,
                   stall, virtual_mode, window_driver)
    for name, scenario in module.SCENARIOS.items()
}

if __name__ == "__main__":
    sys.exit(main(SCENARIOS))
