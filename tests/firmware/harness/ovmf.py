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
import select
import shutil
import signal
import subprocess
import tempfile
import time
import uuid
from pathlib import Path

QEMU = "qemu-system-x86_64"
OVMF_DIR = Path(os.environ.get("OVMF_DIR", "/usr/share/OVMF"))
OVMF_CODE = OVMF_DIR / "OVMF_CODE_4M.fd"
OVMF_VARS = OVMF_DIR / "OVMF_VARS_4M.fd"

# The shell waits 5 s before it runs startup.nsh; any key but ESC skips the wait.
COUNTDOWN_PROMPT = "to skip startup.nsh"
SKIP_KEY = b" "

# How often the console and the POST-code log are looked at while QEMU runs.
POLL_SECONDS = 0.05

_ANSI = re.compile(r"\x1b\[[0-9;=?]*[A-Za-z]")
# A step's marker line, as ShellScript frames each command.
_MARK = re.compile(r"^==(\w+)==$", re.M)


class FirmwareMissing(Exception):
    """QEMU or the OVMF files are not installed on this machine."""


def require_firmware():
    missing = [str(p) for p in (OVMF_CODE, OVMF_VARS) if not p.is_file()]
    if shutil.which(QEMU) is None:
        missing.insert(0, QEMU)
    if missing:
        raise FirmwareMissing("not installed: " + ", ".join(missing) +
                              " (Debian packages qemu-system-x86 and ovmf)")


def fresh_vars(path):
    """A new variable store at `path`, as OVMF ships it."""
    shutil.copyfile(OVMF_VARS, path)
    return Path(path)


def plain_text(console):
    """The console without terminal control sequences or carriage returns."""
    return _ANSI.sub("", console).replace("\r", "")


@dataclasses.dataclass(frozen=True)
class CountingTimer:
    """What the test platform adds to QEMU so that the chipset's PM timer, at +0x808 in the
    chipset window, counts: a shared-memory PCI device whose memory is a host file, the host
    program that keeps the count in that file, and the boot-service driver that moves the
    device's BAR to the board's window base and declares the window to the firmware."""

    counter: Path  # pm-timer-counter
    window_driver: Path  # ChipsetWindow.efi

    WINDOW_DRIVER = "ChipsetWindow.efi"  # its name on fs0:
    # What the window driver prints when the window is in place.
    WINDOW_DECLARED = "declared as runtime MMIO"

    def __post_init__(self):
        for path in (self.counter, self.window_driver):
            if not Path(path).is_file():
                raise FileNotFoundError(f"test platform part not built: {path}")


def add_platform_arguments(parser):
    """The command-line options that name the counting timer's two parts."""
    parser.add_argument("--counter", type=Path, help="pm-timer-counter (the host program)")
    parser.add_argument("--window-driver", type=Path, help=CountingTimer.WINDOW_DRIVER)


def platform_from(args):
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
def running_counter(timer, log_dir, name):
    """Starts the host program on a file of its own in /dev/shm and yields the file's path;
    ends the program by its PID and removes the file however the block ends."""
    path = Path("/dev/shm") / f"chipset-pm-timer-{os.getpid()}-{uuid.uuid4().hex}"
    with open(Path(log_dir) / f"{name}.counter.log", "wb") as log:
        counter = subprocess.Popen([str(timer.counter), str(path)], stdout=subprocess.PIPE,
                                   stderr=log)
        try:
            ready, _, _ = select.select([counter.stdout], [], [], COUNTER_START_SECONDS)
            announcement = counter.stdout.readline() if ready else b""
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
            counter.stdout.close()
            path.unlink(missing_ok=True)


# The shared-memory device's size, which is its BAR's: a power of two from 4K to 512K reaches
# the timer at offset 0x808 and fits the window's alignment.
DEVICE_SIZE = "4K"


def qemu_command(fs_dir, vars_file, post_log, timer_file=None, device_size=DEVICE_SIZE,
                 code=OVMF_CODE, extra=()):
    """QEMU with OVMF (or the flash image `code`), `fs_dir` as fs0:, `vars_file` as the
    variable store, the bytes written to port 0x80 going to `post_log`, and any `extra`
    arguments. With `timer_file`, the machine has the shared-memory PCI device (1AF4:1110)
    whose BAR2 is the first `device_size` bytes of that file. The console is QEMU's standard
    input and output; any reset makes QEMU exit."""
    command = [
        QEMU, "-M", "q35", "-m", "256", "-nographic", "-no-reboot", "-net", "none",
        "-drive", f"if=pflash,format=raw,readonly=on,file={code}",
        "-drive", f"if=pflash,format=raw,file={vars_file}",
        "-drive", f"file=fat:rw:{fs_dir},format=raw,media=disk",
        "-chardev", f"file,id=post,path={post_log}",
        "-device", "isa-debugcon,iobase=0x80,chardev=post",
        *extra,
    ]
    if timer_file is not None:
        command += [
            "-object", f"memory-backend-file,id=pmtimer,size={device_size},share=on,"
            f"mem-path={timer_file}",
            "-device", "ivshmem-plain,memdev=pmtimer,bus=pcie.0,addr=0x5",
        ]
    return command


class ShellScript:
    """A startup.nsh built command by command. Each command's output is framed by markers
    that the shell echoes, so that a test can read what one command printed."""

    END = "==script end=="
    # The step that loads the test platform's window driver ahead of the script's own.
    PLATFORM = "platform"

    def __init__(self):
        self._lines = ["echo -off"]
        self._steps = 0

    def run(self, command):
        """Adds a command; returns its step number for Result.output_of."""
        self._steps += 1
        self._lines.append(f"echo =={self._steps}==")
        self._lines.append(command)
        return self._steps

    def text(self, platform_driver=None):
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
    marks: dict = dataclasses.field(default_factory=dict)

    def between_marks(self, first, second):
        """The host time between two steps' markers: (at least, at most) in seconds, or None
        where either marker never appeared."""
        if str(first) not in self.marks or str(second) not in self.marks:
            return None
        (first_after, first_before), (second_after, second_before) = \
            self.marks[str(first)], self.marks[str(second)]
        return max(0.0, second_after - first_before), second_before - first_after

    def output_of(self, step):
        """What the shell printed between a step's marker and the next marker."""
        start = self.console.find(f"=={step}==\n")
        if start < 0:
            return None
        start += len(f"=={step}==\n")
        end = self.console.find("\n==", start)
        return self.console[start:] if end < 0 else self.console[start:end + 1]

    def window_line(self):
        """The window driver's report, or None where it printed none."""
        found = re.search(r"^chipset-window: .*$", self.console, re.M)
        return found.group(0) if found else None

    def describe(self):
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
    first. Without `timer`, QEMU's machine as it is: nothing counts in the window there."""

    def __init__(self, name, log_dir, files=None, vars_file=None, timeout=240, timer=None,
                 window_in_shell=True, poll=POLL_SECONDS, device_size=DEVICE_SIZE,
                 code=OVMF_CODE, qemu_args=()):
        self.name = name
        self.log_dir = Path(log_dir)
        self.files = dict(files or {})
        self.vars_file = vars_file
        self.timeout = timeout
        self.code = code
        self.qemu_args = list(qemu_args)
        self.timer = timer
        self.window_in_shell = window_in_shell
        self.poll = poll  # seconds between looks at the console: the marks' resolution
        self.device_size = device_size
        if timer is not None:
            self.files[CountingTimer.WINDOW_DRIVER] = timer.window_driver

    def run(self, script, stop_when=None, linger=0.0, skip_countdown=True):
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
        self.marks = {}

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
                window = CountingTimer.WINDOW_DRIVER if self.timer and self.window_in_shell \
                    else None
                (fs / "startup.nsh").write_text(script.text(window))
            vars_file = self.vars_file or fresh_vars(Path(temp) / "vars.fd")
            command = qemu_command(fs, vars_file, post_log, timer_file, self.device_size,
                                   self.code, self.qemu_args)
            with open(console_log, "wb") as out, open(stderr_log, "wb") as err:
                process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=out,
                                           stderr=err, start_new_session=True)
                try:
                    ended, seconds = self._watch(process, console_log, post_log, script,
                                                 stop_when, linger, skip_countdown)
                finally:
                    if process.poll() is None:  # the watch itself failed
                        self._end(process, "timeout", 0)
        console = plain_text(console_log.read_bytes().decode("utf-8", "replace"))
        return Result(ended, process.returncode, seconds, console, post_log.read_bytes(),
                      self.log_dir, dict(self.marks))

    def _watch(self, process, console_log, post_log, script, stop_when, linger, skip_countdown):
        start = time.monotonic()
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
                self.marks.setdefault(mark, (last_look, looked))
            if exited:
                return "exited", now
            last_look = now
            if not key_sent and COUNTDOWN_PROMPT in console:
                process.stdin.write(SKIP_KEY)
                process.stdin.flush()
                key_sent = True
            if script is not None and ShellScript.END + "\n" in console:
                return self._end(process, "finished", now)
            if stop_when is not None and held_since is None and \
                    stop_when(console, post_log.read_bytes()):
                held_since = now
            if held_since is not None and now - held_since >= linger:
                return self._end(process, "stopped", now)
            if now >= self.timeout:
                return self._end(process, "timeout", now)
            time.sleep(self.poll)

    @staticmethod
    def _end(process, how, seconds):
        os.kill(process.pid, signal.SIGKILL)
        process.wait()
        return how, seconds
