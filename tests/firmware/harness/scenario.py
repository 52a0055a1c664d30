"""Runs one firmware scenario as a CTest test: exit 0 when every check held, 1 when one
failed, 77 (CTest's skip code) when QEMU or OVMF is not installed."""

import argparse
import sys
import traceback
from pathlib import Path

from . import ovmf
from .board import add_argument as add_board_argument

SKIP = 77
DRIVER = "ChipsetRuntimeDxe.efi"
CONFORMANCE = "Conformance.efi"


class Context:
    """What a scenario gets: the board built for, the files under test, a place for logs,
    and its checks."""

    def __init__(self, name, board, image, conformance, log_dir, timer=None,
                 virtual_mode=None, flash_dir=None):
        self.name = name
        self.board = board  # harness.board.Board
        self.image = Path(image)
        self.conformance = Path(conformance) if conformance else None
        self.virtual_mode = Path(virtual_mode) if virtual_mode else None
        self.flash_dir = Path(flash_dir) if flash_dir else None  # the platform's flash images
        self.log_dir = Path(log_dir)
        self.log_dir.mkdir(parents=True, exist_ok=True)
        self.timer = timer  # the counting timer (ovmf.CountingTimer), or None
        self.failures = []

    def boot(self, run_name=None, with_conformance=False, counting_timer=True, **options):
        """A Boot on the machine with the counting timer, the window driver loaded before the
        script; with `counting_timer` False, on QEMU's machine as it is."""
        files = {DRIVER: self.image}
        if with_conformance:
            files[CONFORMANCE] = self.conformance
        timer = self.timer if counting_timer else None
        return ovmf.Boot(run_name or self.name, self.log_dir, files=files, timer=timer,
                         **options)

    def check_window(self, result):
        """The window driver put the window in place."""
        line = result.window_line() or ""
        return self.check(ovmf.CountingTimer.WINDOW_DECLARED in line,
                          f"the window driver did not declare the window: {line!r}; "
                          f"{result.describe()}")

    def check(self, condition, message):
        if not condition:
            self.failures.append(message)
        return condition

    def check_ended(self, result, how):
        return self.check(result.ended == how,
                          f"expected QEMU to end by '{how}': {result.describe()}")

    def verdict(self, scenario):
        """Runs scenario(self), prints each failure and the outcome, returns the exit status."""
        try:
            scenario(self)
        except Exception:  # a harness fault is a failure of the test, with its trace
            self.failures.append(traceback.format_exc())
        for failure in self.failures:
            print(f"FAIL: {failure}")
        print(f"{self.name}: {'failed' if self.failures else 'passed'}; "
              f"logs in {self.log_dir}")
        return 1 if self.failures else 0


def main(scenarios):
    if sys.argv[1:] == ["--list"]:
        print(";".join(sorted(scenarios)))  # a CMake list, for registering the tests
        return 0
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("scenario", choices=sorted(scenarios))
    parser.add_argument("--image", required=True, help="ChipsetRuntimeDxe.efi")
    parser.add_argument("--conformance", help="the conformance application")
    parser.add_argument("--virtual-mode", help="the application that switches to virtual mode")
    parser.add_argument("--log-dir", required=True)
    add_board_argument(parser)
    ovmf.add_platform_arguments(parser)
    parser.add_argument("--flash-dir", help="the flash images written by flash_images.py")
    args = parser.parse_args()

    try:
        ovmf.require_firmware()
    except ovmf.FirmwareMissing as missing:
        print(f"SKIP: {missing}")
        return SKIP
    context = Context(args.scenario, args.board, args.image, args.conformance, args.log_dir,
                      ovmf.platform_from(args), args.virtual_mode, args.flash_dir)
    return context.verdict(scenarios[args.scenario])

