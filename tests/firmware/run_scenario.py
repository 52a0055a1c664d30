#!/usr/bin/env python3
"""Runs one firmware scenario by name (run_scenario.py NAME --image FILE --log-dir DIR), or
lists them all (run_scenario.py --list)."""

import sys

from harness.scenario import main
from scenarios import conformance, load, reset, shell_time

SCENARIOS = {**conformance.SCENARIOS, **load.SCENARIOS, **reset.SCENARIOS, **shell_time.SCENARIOS}

if __name__ == "__main__":
    sys.exit(main(SCENARIOS))
