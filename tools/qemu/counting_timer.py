# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The test platform's counting timer: what is added to QEMU so that the chipset's PM timer, at
+0x808 in the chipset window, counts in host time, as the tests and try-in-qemu use it."""

import argparse
import contextlib
import dataclasses
import os
import select
import subprocess
import uuid
from collections.abc import Iterator
from pathlib import Path


@dataclasses.dataclass(frozen=True)
class CountingTimer:
    """A shared-memory PCI device whose memory is a host file, the host program that keeps the
    count in that file, and the boot-service driver that moves the device's BAR to the board's
    window base and declares the window to the firmware."""

    counter: Path  # pm-timer-counter
    window_driver: Path  # ChipsetWindow.efi

    WINDOW_DRIVER = "ChipsetWindow.efi"  # its name on fs0:
    # What the window driver prints when the window is in place.
    WINDOW_DECLARED = "declared as runtime MMIO"

    def __post_init__(self) -> None:
        for path in (self.counter, self.window_driver):
            if not Path(path).is_file():
                raise FileNotFoundError(f"test platform part not built: {path}")


def add_platform_arguments(parser: argparse.ArgumentParser) -> None:
    """The command-line options that name the counting timer's two parts."""
    parser.add_argument("--counter", type=Path, help="pm-timer-counter (the host program)")
    parser.add_argument("--window-driver", type=Path, help=CountingTimer.WINDOW_DRIVER)


def platform_from(args: argparse.Namespace) -> CountingTimer | None:
    """The counting timer the options name, or None (the machine without it). The two parts
    come together: one without the other is a mistake of the caller, not a machine."""
    if args.counter is None and args.window_driver is None:
        return None
    if args.counter is None or args.window_driver is None:
        raise SystemExit("--counter and --window-driver name the counting timer's two parts: "
                         "give both or neither")
    return CountingTimer(args.counter, args.window_driver)


# How long the host program may take to announce its first store.
COUNTER_START_SECONDS = 10


@contextlib.contextmanager
def running_counter(timer: CountingTimer, log_dir: Path, name: str) -> Iterator[Path]:
    """Starts the host program on a file of its own in /dev/shm and yields the file's path;
    ends the program by its PID and removes the file however the block ends."""
    path = Path("/dev/shm") / f"chipset-pm-timer-{os.getpid()}-{uuid.uuid4().hex}"
    with open(Path(log_dir) / f"{name}.counter.log", "wb") as log:
        counter = subprocess.Popen([str(timer.counter), str(path)], stdout=subprocess.PIPE,
                                   stderr=log)
        announcements = counter.stdout
        assert announcements is not None  # a pipe, as asked for
        try:
            ready, _, _ = select.select([announcements], [], [], COUNTER_START_SECONDS)
            announcement = announcements.readline() if ready else b""
            log.write(announcement)
            if b"counting" not in announcement:
                raise RuntimeError(f"pm-timer-counter did not start on {path} "
                                   f"(see {log.name})")
            yield path
        finally:
            counter.terminate()
            try:
                counter.wait(timeout=5)
            except subprocess.TimeoutExpired:
                counter.kill()
                counter.wait()
            announcements.close()
            path.unlink(missing_ok=True)
