# SPDX-License-Identifier: BSD-2-Clause-Patent
"""A scenario as a CTest test: what it is given (Context), its checks, and the runners' common
start: the options every runner takes and the run itself, which exits 0 when every check
held, 1 when one failed, SKIP when what the scenario needs is not to be had."""

import argparse
import sys
import traceback
from collections.abc import Callable, Iterable
from pathlib import Path
from typing import Any, TypeVar

from tests.harness import hook_lists
from tests.harness.hook_lists import HookLists, NotListed
from tools.board import board_json
from tools.board.board_json import Board
from tools.qemu import ovmf
from tools.qemu.counting_timer import CountingTimer, add_platform_arguments, platform_from
from tools.qemu.entry import SKIP, skip_unless_available

DRIVER = "ChipsetRuntimeDxe.efi"
CONFORMANCE = "Conformance.efi"

Given = TypeVar("Given")


def given(value: Given | None, option: str) -> Given:
    """What the runner's `option` names, which the scenario cannot run without."""
    if value is None:
        raise RuntimeError(f"the scenario needs {option}, which its runner did not give")
    return value


class Context:
    """What a scenario gets: the board built for and its hook lists, the files under test, a
    place for logs, and its checks."""

    def __init__(self, name: str, board: Board, hooks: HookLists, image: Path, log_dir: Path,
                 timer: CountingTimer | None = None, conformance: Path | None = None,
                 virtual_mode: Path | None = None, flash_dir: Path | None = None,
                 symbol_file: Path | None = None) -> None:
        self.name = name
        self.board = board
        self.hooks = hooks
        self.image = Path(image)
        self.symbol_file = Path(symbol_file) if symbol_file else None  # the image's, for gdb
        self.conformance = Path(conformance) if conformance else None
        self.virtual_mode = Path(virtual_mode) if virtual_mode else None
        self.flash_dir = Path(flash_dir) if flash_dir else None  # the platform's flash images
        self.log_dir = Path(log_dir)
        self.log_dir.mkdir(parents=True, exist_ok=True)
        self.timer = timer  # the counting timer, or None: QEMU's machine as it is
        self.failures: list[str] = []

    def boot(self, run_name: str | None = None, with_conformance: bool = False,
             counting_timer: bool = True, **options: Any) -> ovmf.Boot:
        """A Boot on the machine with the counting timer, the window driver loaded before the
        script; with `counting_timer` False, on QEMU's machine as it is."""
        files = {DRIVER: self.image}
        if with_conformance:
            files[CONFORMANCE] = given(self.conformance, "--conformance")
        timer = self.timer if counting_timer else None
        return ovmf.Boot(run_name or self.name, self.log_dir, files=files, timer=timer,
                         **options)

    def flash_image(self, name: str) -> Path:
        """One of the platform's flash images, by its file name."""
        return given(self.flash_dir, "--flash-dir") / name

    def check_window(self, result: ovmf.Result) -> bool:
        """The window driver put the window in place."""
        line = result.window_line() or ""
        return self.check(CountingTimer.WINDOW_DECLARED in line,
                          f"the window driver did not declare the window: {line!r}; "
                          f"{result.describe()}")

    def check(self, condition: object, message: str) -> bool:
        if not condition:
            self.failures.append(message)
        return bool(condition)

    def check_ended(self, result: ovmf.Result, how: str) -> bool:
        return self.check(result.ended == how,
                          f"expected QEMU to end by '{how}': {result.describe()}")

    def verdict(self, scenario: "Scenario") -> int:
        """Runs scenario(self), prints each failure and the outcome, returns the exit status:
        SKIP where the board does not list a driver hook the scenario needs."""
        try:
            scenario(self)
        except NotListed as reason:
            print(f"SKIP: {reason}")
            return SKIP
        except Exception:  # a harness fault is a failure of the test, with its trace
            self.failures.append(traceback.format_exc())
        for failure in self.failures:
            print(f"FAIL: {failure}")
        print(f"{self.name}: {'failed' if self.failures else 'passed'}; "
              f"logs in {self.log_dir}")
        return 1 if self.failures else 0


Scenario = Callable[[Context], None]


def listed(names: Iterable[str]) -> bool:
    """With --list as the only argument, prints the scenarios' names as a CMake list (for
    registering the tests) and returns True."""
    if sys.argv[1:] != ["--list"]:
        return False
    print(";".join(sorted(names)))
    return True


def scenario_parser(names: Iterable[str], description: str | None) -> argparse.ArgumentParser:
    """The options of every runner: the scenario, the image, the board, the log directory,
    the counting timer's parts and the platform's flash images."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("scenario", choices=sorted(names))
    parser.add_argument("--image", required=True, type=Path, help=DRIVER)
    parser.add_argument("--log-dir", required=True, type=Path)
    parser.add_argument("--board", required=True, type=Path, metavar="BOARD_JSON",
                        help="the board.json the build wrote for the board it was configured "
                             "for (generated/board.json in the build directory)")
    add_platform_arguments(parser)
    parser.add_argument("--flash-dir", type=Path,
                        help="the flash images written by tools/qemu/flash_images.py")
    return parser


def run_scenario(args: argparse.Namespace, prepare: Callable[[], Scenario],
                 **context: Path | None) -> int:
    """The scenario that prepare() returns once it has fetched what the scenario needs, run
    over a Context made from the runner's options (and `context`'s): its verdict, or SKIP
    where the firmware or what prepare fetches is not to be had."""
    def verdict(scenario: Scenario) -> int:
        return Context(args.scenario, board_json.load(args.board), hook_lists.load(args.board),
                       args.image, args.log_dir,
                       platform_from(args), flash_dir=args.flash_dir,
                       **context).verdict(scenario)
    return skip_unless_available(prepare, verdict)
