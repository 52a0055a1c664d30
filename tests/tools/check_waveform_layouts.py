#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Checks that each saved GTKWave layout opens on the whole run it was made for: its first line
names chipset-sim's steps, the run's dump is written again with them, and the layout's time
range, from its start time and zoom across its window's wave pane, must reach the dump's last
time stamp without leaving most of the pane empty.

    check_waveform_layouts.py --chipset-sim PROGRAM --layouts docs/waveforms"""

import argparse
import re
import subprocess
import sys
import tempfile
from pathlib import Path

# The layout's first line, as each layout names the run it shows.
RUN = re.compile(r"^\[\*\] GTKWave layout: chipset-sim --vcd FILE (?P<steps>.+)$", re.M)
SIZE = re.compile(r"^\[size\] (?P<width>\d+) \d+$", re.M)
SIGNALS_WIDTH = re.compile(r"^\[signals_width\] (?P<width>\d+)$", re.M)
TIME_START = re.compile(r"^\[timestart\] (?P<time>\d+)$", re.M)
ZOOM = re.compile(r"^\*(?P<zoom>-?[0-9.]+) ", re.M)
TIME_STAMP = re.compile(r"^#(\d+)$", re.M)

# GTKWave (Debian's, 3.3) draws 2^-zoom time units across 200 pixels of its wave pane
# (measured: a layout at zoom -7 shows 477 ns across a pane of 745 pixels), and beside the
# signal names its window gives 65 pixels to the collapsed hierarchy pane, the pane handles and
# the scroll bar (measured at [size] 1000 with [signals_width] 190).
PIXELS_PER_ZOOM_UNIT = 200
WINDOW_CHROME_PIXELS = 65
# The whole run, with at most this share of the pane left empty after it.
MOST_OF_THE_PANE = 0.5


def field(pattern: re.Pattern[str], text: str, name: str, group: str) -> str:
    found = pattern.search(text)
    if not found:
        raise ValueError(f"no {name}")
    return found.group(group)


def check(layout: Path, chipset_sim: Path, scratch: Path) -> list[str]:
    text = layout.read_text()
    try:
        steps = field(RUN, text, "first line naming chipset-sim's steps", "steps").split()
        width = int(field(SIZE, text, "[size]", "width"))
        signals = int(field(SIGNALS_WIDTH, text, "[signals_width]", "width"))
        start = int(field(TIME_START, text, "[timestart]", "time"))
        zoom = float(field(ZOOM, text, "zoom line (*ZOOM MARKERS...)", "zoom"))
    except ValueError as missing:
        return [f"{layout.name}: {missing}"]
    dump = scratch / f"{layout.stem}.vcd"
    subprocess.run([str(chipset_sim), "--vcd", str(dump), *steps], check=True,
                   stdout=subprocess.DEVNULL)
    end = int(TIME_STAMP.findall(dump.read_text())[-1])
    pane = width - signals - WINDOW_CHROME_PIXELS
    shown = pane * 2 ** -zoom / PIXELS_PER_ZOOM_UNIT
    print(f"{layout.name}: the run ends at {end} ns; the layout shows {start} to "
          f"{start + shown:.0f} ns")
    checks = [
        (start == 0, f"opens at {start} ns, not at the run's start"),
        (start + shown >= end, f"shows up to {start + shown:.0f} ns, before the run's end at "
                               f"{end} ns"),
        (end >= shown * MOST_OF_THE_PANE, f"the run's {end} ns fill less than half of the "
                                          f"{shown:.0f} ns shown"),
    ]
    return [f"{layout.name}: {message}" for held, message in checks if not held]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--chipset-sim", required=True, type=Path)
    parser.add_argument("--layouts", required=True, type=Path, help="docs/waveforms")
    args = parser.parse_args()
    layouts = sorted(args.layouts.glob("*.gtkw"))
    if not layouts:
        print(f"FAIL: no layouts in {args.layouts}")
        return 1
    with tempfile.TemporaryDirectory() as scratch:
        failures = [failure for layout in layouts
                    for failure in check(layout, args.chipset_sim, Path(scratch))]
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
