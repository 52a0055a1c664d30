# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Boots OVMF in QEMU with a FAT drive of test files and runs a UEFI Shell script on it.

One Boot is one QEMU run: its own temporary directory for fs0: and (unless a test shares one
on purpose) its own copy of the variable store, so runs can go in parallel. The console and
the bytes written to port 0x80 are kept in the log directory the caller names. Every run is
bounded in time and QEMU is ended by its PID, since a driver that spins hangs the guest.
"""

import contextlib
import dataclasses
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
from collections.abc import Callable, Mapping, Sequence
from pathlib import Path

from tools.qemu.counting_timer import CountingTimer, running_counter
from tools.qemu.machine import DEVICE_SIZE, OVMF_CODE, fresh_vars, qemu_command, require_firmware

# The shell waits 5 s before it runs startup.nsh; any key but ESC skips the wait.
COUNTDOWN_PROMPT = "to skip startup.nsh"
SKIP_KEY = b" "

# How often the console and the POST-code log are looked at while QEMU runs.
POLL_SECONDS = 0.05

_ANSI = re.compile(r"\x1b\[[0-9;=?]*[A-Za-z]")
# A step's marker line, as ShellScript frames each command.
_MARK = re.compile(r"^==(\w+)==$", re.M)

# A step's marker label: its number, or a name such as ShellScript.PLATFORM.
Step = int | str
# When a marker was printed: (not before, not after), in host seconds from QEMU's start.
Marks = dict[str, tuple[float, float]]
# Boot.run's stop_when: called with the console and the POST codes so far.
StopCondition = Callable[[str, bytes], object]


def plain_text(console: str) -> str:
    """The console without terminal control sequences or carriage returns."""
    return _ANSI.sub("", console).replace("\r", "")


class ShellScript:
    """A startup.nsh built command by command. Each command's output is framed by markers
    that the shell echoes, so that a test can read what one command printed."""

    END = "==script end=="
    # The step that loads the test platform's window driver ahead of the script's own.
    PLATFORM = "platform"

    def __init__(self) -> None:
        self._lines = ["echo -off"]
        self._steps = 0

    def run(self, command: str) -> int:
        """Adds a command; returns its step number for Result.output_of."""
        self._steps += 1
        self._lines.append(f"echo =={self._steps}==")
        self._lines.append(command)
        return self._steps

    def text(self, platform_driver: str | None = None) -> str:
        """The script; with `platform_driver` (a file name on fs0:) loaded first, as the
        step named PLATFORM."""
        lines = list(self._lines)
        if platform_driver is not None:
            lines[1:1] = [f"echo =={self.PLATFORM}==", f"load fs0:\\{platform_driver}"]
        return "".join(line + "\r\n" for line in lines + [f"echo {self.END}"])


@dataclasses.dataclass
class Result:
    ended: str  # "exited": QEMU stopped itself (a reset); "finished": the script ran to its
    #            end; "stopped": the caller's condition held; "timeout": killed at the bound
    exit_code: int
    seconds: float
    console: str  # as captured, control sequences stripped
    post_codes: bytes
    log_dir: Path
    # When each step's marker was printed, in host seconds from QEMU's start: (not before,
    # not after), the bounds of the looks at the console that missed and then saw it. Keys
    # are the marker labels as text: "1", "2", ..., "platform".
    marks: Marks = dataclasses.field(default_factory=dict)

    def between_marks(self, first: Step, second: Step) -> tuple[float, float] | None:
        """The host time between two steps' markers: (at least, at most) in seconds, or None
        where either marker never appeared."""
        if str(first) not in self.marks or str(second) not in self.marks:
            return None
        first_after, first_before = self.marks[str(first)]
        second_after, second_before = self.marks[str(second)]
        return max(0.0, second_after - first_before), second_before - first_after

    def output_of(self, step: Step) -> str | None:
        """What the shell printed between a step's marker and the next marker."""
        start = self.console.find(f"=={step}==\n")
        if start < 0:
            return None
        start += len(f"=={step}==\n")
        end = self.console.find("\n==", start)
        return self.console[start:] if end < 0 else self.console[start:end + 1]

    def window_line(self) -> str | None:
        """The window driver's report, or None where it printed none."""
        found = re.search(r"^chipset-window: .*$", self.console, re.M)
        return found.group(0) if found else None

    def describe(self) -> str:
        codes = " ".join(f"{b:02X}" for b in self.post_codes) or "none"
        window = self.window_line()
        return (f"QEMU {self.ended} after {self.seconds:.1f} s (exit code {self.exit_code}); "
                f"POST codes: {codes}; " + (f"{window!r}; " if window else "") +
                f"logs in {self.log_dir}")


class Boot:
    """One QEMU run of OVMF (or of the flash image `code`, with `qemu_args` added to QEMU's
    command line) with `files` (name -> path on the host) on fs0:. With `timer` (a
    CountingTimer) the machine's chipset timer counts: the host program runs for the length of
    the run, the window driver lies on fs0: and, with `window_in_shell`, the script loads it
    first. Without `timer`, QEMU's machine as it is: nothing counts in the window there. With
    `resets_in_place` a reset restarts the same machine instead of ending QEMU, so that one run
    is several boots, whose console and POST codes follow one another in the same files."""

    def __init__(self, name: str, log_dir: Path, files: Mapping[str, Path] | None = None,
                 vars_file: Path | None = None, timeout: float = 240,
                 timer: CountingTimer | None = None, window_in_shell: bool = True,
                 poll: float = POLL_SECONDS, device_size: str = DEVICE_SIZE,
                 code: Path = OVMF_CODE, qemu_args: Sequence[str] = (),
                 resets_in_place: bool = False) -> None:
        self.name = name
        self.log_dir = Path(log_dir)
        self.files = dict(files or {})
        self.vars_file = vars_file
        self.timeout = timeout
        self.code = code
        self.qemu_args = list(qemu_args)
        self.resets_in_place = resets_in_place
        self.timer = timer
        self.window_in_shell = window_in_shell
        self.poll = poll  # seconds between looks at the console: the marks' resolution
        self.device_size = device_size
        if timer is not None:
            self.files[CountingTimer.WINDOW_DRIVER] = timer.window_driver

    def run(self, script: ShellScript | None, stop_when: StopCondition | None = None,
            linger: float = 0.0, skip_countdown: bool = True) -> Result:
        """Boots and runs `script` (a ShellScript, or None to stay at the prompt, ended only
        by a reset, `stop_when` or the bound). `stop_when(console, post_codes)` ends the run
        once it holds and `linger` seconds have passed without QEMU exiting. With
        `skip_countdown` a key skips the shell's countdown; without it the countdown runs.
        Without the counting timer a machine with the driver loaded before the shell must not
        be sent a key: the serial input stalls on the driver's Metronome, which never ticks."""
        require_firmware()
        self.log_dir.mkdir(parents=True, exist_ok=True)
        console_log = self.log_dir / f"{self.name}.console.log"
        post_log = self.log_dir / f"{self.name}.post.bin"
        stderr_log = self.log_dir / f"{self.name}.qemu-stderr.log"
        post_log.write_bytes(b"")
        marks: Marks = {}

        with contextlib.ExitStack() as stack:
            temp = stack.enter_context(tempfile.TemporaryDirectory(prefix=f"ovmf-{self.name}-"))
            timer_file = None
            if self.timer is not None:
                timer_file = stack.enter_context(
                    running_counter(self.timer, self.log_dir, self.name))
            fs = Path(temp) / "fs"
            fs.mkdir()
            for target, source in self.files.items():
                shutil.copyfile(source, fs / target)
            if script is not None:
                window = (CountingTimer.WINDOW_DRIVER if self.timer and self.window_in_shell
                          else None)
                (fs / "startup.nsh").write_text(script.text(window))
            vars_file = self.vars_file or fresh_vars(Path(temp) / "vars.fd")
            command = qemu_command(fs, vars_file, post_log, timer_file, self.device_size,
                                   self.code, self.qemu_args, self.resets_in_place)
            with open(console_log, "wb") as out, open(stderr_log, "wb") as err:
                process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=out,
                                           stderr=err, start_new_session=True)
                try:
                    ended, seconds = self._watch(process, console_log, post_log, script,
                                                 stop_when, linger, skip_countdown, marks)
                finally:
                    if process.poll() is None:  # the watch itself failed
                        self._end(process, "timeout", 0)
        console = plain_text(console_log.read_bytes().decode("utf-8", "replace"))
        return Result(ended, process.returncode, seconds, console, post_log.read_bytes(),
                      self.log_dir, marks)

    def _watch(self, process: subprocess.Popen[bytes], console_log: Path, post_log: Path,
               script: ShellScript | None, stop_when: StopCondition | None, linger: float,
               skip_countdown: bool, marks: Marks) -> tuple[str, float]:
        start = time.monotonic()
        keyboard = process.stdin
        assert keyboard is not None  # a pipe, as run() starts QEMU
        key_sent = not skip_countdown
        held_since = None
        last_look = 0.0
        while True:
            now = time.monotonic() - start
            exited = process.poll() is not None  # the console is looked at once more first
            console = plain_text(console_log.read_bytes().decode("utf-8", "replace"))
            # A marker first seen now was printed after the last look began and before this
            # one ended.
            looked = time.monotonic() - start
            for mark in _MARK.findall(console):
                marks.setdefault(mark, (last_look, looked))
            if exited:
                return "exited", now
            last_look = now
            if not key_sent and COUNTDOWN_PROMPT in console:
                keyboard.write(SKIP_KEY)
                keyboard.flush()
                key_sent = True
            if script is not None and ShellScript.END + "\n" in console:
                return self._end(process, "finished", now)
            if (stop_when is not None and held_since is None and
                    stop_when(console, post_log.read_bytes())):
                held_since = now
            if held_since is not None and now - held_since >= linger:
                return self._end(process, "stopped", now)
            if now >= self.timeout:
                return self._end(process, "timeout", now)
            time.sleep(self.poll)

    @staticmethod
    def _end(process: subprocess.Popen[bytes], how: str, seconds: float) -> tuple[str, float]:
        os.kill(process.pid, signal.SIGKILL)
        process.wait()
        return how, seconds
