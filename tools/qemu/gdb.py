# SPDX-License-Identifier: BSD-2-Clause-Patent
"""gdb attached to QEMU's gdb stub during a Boot: the stub on a socket of the run's own, and a
gdb session in batch mode that the run's stop condition starts once the console shows what
its commands need (a load address, say). The condition holds once gdb has ended, which ends
the run; the run's bound bounds the session, since gdb ends when QEMU does."""

import os
import shutil
import signal
import subprocess
import time
from collections.abc import Callable, Sequence
from pathlib import Path
from types import TracebackType

from tools.unavailable import Unavailable

GDB = "gdb"

# Ahead of every session's own commands: no prompts to answer, nothing looked up on the
# network for symbols.
PREAMBLE = ["set pagination off", "set confirm off", "set debuginfod enabled off"]

# Once QEMU is gone, how long gdb may take to notice and end.
END_SECONDS = 10

# The commands of a session given the console so far, or None while the console does not show
# yet what they need.
Commands = Callable[[str], Sequence[str] | None]


class GdbMissing(Unavailable):
    """gdb is not installed on this machine."""


def require_gdb() -> None:
    if shutil.which(GDB) is None:
        raise GdbMissing(f"not installed: {GDB} (Debian package gdb)")


def stub_arguments(socket: Path) -> list[str]:
    """QEMU's options for its gdb stub on the Unix socket `socket`, the guest running from the
    start (the stub waits for gdb without holding the guest)."""
    return ["-gdb", f"unix:{socket},server=on,wait=off"]


class Session:
    """A gdb session over the stub at `socket`, used as Boot.run's stop_when. Its commands and
    everything gdb prints go to `log_dir`/`name`.gdb and `log_dir`/`name`.gdb.log."""

    def __init__(self, socket: Path, log_dir: Path, name: str, commands: Commands) -> None:
        self.socket = socket
        self.commands = commands
        self.script = Path(log_dir) / f"{name}.gdb"
        self.log = Path(log_dir) / f"{name}.gdb.log"
        self.process: subprocess.Popen[bytes] | None = None
        self.started = 0.0
        self.seconds = 0.0  # how long gdb ran, once it has ended

    def __call__(self, console: str, post_codes: bytes) -> bool:
        if self.process is None:
            wanted = self.commands(console)
            if wanted is None:
                return False
            lines = PREAMBLE + [f"target remote {self.socket}", *wanted]
            self.script.write_text("".join(line + "\n" for line in lines))
            with open(self.log, "wb") as out:
                self.process = subprocess.Popen([GDB, "-nx", "-batch", "-x", str(self.script)],
                                                stdin=subprocess.DEVNULL, stdout=out,
                                                stderr=subprocess.STDOUT, start_new_session=True)
            self.started = time.monotonic()
        if self.process.poll() is None:
            return False
        self._ended()
        return True

    def _ended(self) -> None:
        if not self.seconds:
            self.seconds = time.monotonic() - self.started

    def output(self) -> str:
        """What gdb printed; empty where it never started."""
        return self.log.read_text(errors="replace") if self.process else ""

    def __enter__(self) -> "Session":
        return self

    def __exit__(self, kind: type[BaseException] | None, error: BaseException | None,
                 trace: TracebackType | None) -> None:
        if self.process is None:
            return
        try:
            self.process.wait(timeout=END_SECONDS)
        except subprocess.TimeoutExpired:
            os.kill(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self._ended()
