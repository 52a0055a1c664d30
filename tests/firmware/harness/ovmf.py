"""Boots OVMF in QEMU with a FAT drive of test files and runs a UEFI Shell script on it.

One Boot is one QEMU run: its own temporary directory for fs0: and (unless a test shares one
on purpose) its own copy of the variable store, so runs can go in parallel. The console and
the bytes written to port 0x80 are kept in the log directory the caller names. Every run is
bounded in time and QEMU is ended by its PID, since a driver that spins hangs the guest.
"""

import dataclasses
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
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


def qemu_command(fs_dir, vars_file, post_log, code=OVMF_CODE, extra=()):
    """QEMU with OVMF (or the flash image `code`), `fs_dir` as fs0:, `vars_file` as the
    variable store, the bytes written to port 0x80 going to `post_log`, and any `extra`
    arguments. The console is QEMU's standard input and output; any reset makes QEMU exit."""
    return [
        QEMU, "-M", "q35", "-m", "256", "-nographic", "-no-reboot", "-net", "none",
        "-drive", f"if=pflash,format=raw,readonly=on,file={code}",
        "-drive", f"if=pflash,format=raw,file={vars_file}",
        "-drive", f"file=fat:rw:{fs_dir},format=raw,media=disk",
        "-chardev", f"file,id=post,path={post_log}",
        "-device", "isa-debugcon,iobase=0x80,chardev=post",
        *extra,
    ]


class ShellScript:
    """A startup.nsh built command by command. Each command's output is framed by markers
    that the shell echoes, so that a test can read what one command printed."""

    END = "==script end=="

    def __init__(self):
        self._lines = ["echo -off"]
        self._steps = 0

    def run(self, command):
        """Adds a command; returns its step number for Result.output_of."""
        self._steps += 1
        self._lines.append(f"echo =={self._steps}==")
        self._lines.append(command)
        return self._steps

    def text(self):
        return "".join(line + "\r\n" for line in self._lines + [f"echo {self.END}"])


@dataclasses.dataclass
class Result:
    ended: str  # "exited": QEMU stopped itself (a reset); "finished": the script ran to its
    #            end; "stopped": the caller's condition held; "timeout": killed at the bound
    exit_code: int
    seconds: float
    console: str  # as captured, control sequences stripped
    post_codes: bytes
    log_dir: Path

    def output_of(self, step):
        """What the shell printed between a step's marker and the next marker."""
        start = self.console.find(f"=={step}==\n")
        if start < 0:
            return None
        start += len(f"=={step}==\n")
        end = self.console.find("\n==", start)
        return self.console[start:] if end < 0 else self.console[start:end + 1]

    def describe(self):
        codes = " ".join(f"{b:02X}" for b in self.post_codes) or "none"
        return (f"QEMU {self.ended} after {self.seconds:.1f} s (exit code {self.exit_code}); "
                f"POST codes: {codes}; logs in {self.log_dir}")


class Boot:
    """One QEMU run of OVMF (or of the flash image `code`) with `files` (name -> path on the
    host) on fs0: and `qemu_args` added to QEMU's command line."""

    def __init__(self, name, log_dir, files=None, vars_file=None, timeout=240, code=OVMF_CODE,
                 qemu_args=()):
        self.name = name
        self.log_dir = Path(log_dir)
        self.files = dict(files or {})
        self.vars_file = vars_file
        self.timeout = timeout
        self.code = code
        self.qemu_args = list(qemu_args)

    def run(self, script, stop_when=None, linger=0.0, skip_countdown=True):
        """Boots and runs `script` (a ShellScript, or None to stay at the prompt, ended only
        by a reset, `stop_when` or the bound). `stop_when(console, post_codes)` ends the run
        once it holds and `linger` seconds have passed without QEMU exiting. With the driver
        loaded before the shell, the console must not be sent a key (`skip_countdown` False):
        the serial input then stalls on the driver's Metronome, which never ticks in QEMU."""
        require_firmware()
        self.log_dir.mkdir(parents=True, exist_ok=True)
        console_log = self.log_dir / f"{self.name}.console.log"
        post_log = self.log_dir / f"{self.name}.post.bin"
        stderr_log = self.log_dir / f"{self.name}.qemu-stderr.log"
        post_log.write_bytes(b"")

        with tempfile.TemporaryDirectory(prefix=f"ovmf-{self.name}-") as temp:
            fs = Path(temp) / "fs"
            fs.mkdir()
            for target, source in self.files.items():
                shutil.copyfile(source, fs / target)
            if script is not None:
                (fs / "startup.nsh").write_text(script.text())
            vars_file = self.vars_file or fresh_vars(Path(temp) / "vars.fd")
            command = qemu_command(fs, vars_file, post_log, self.code, self.qemu_args)
            with open(console_log, "wb") as out, open(stderr_log, "wb") as err:
                process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=out,
                                           stderr=err, start_new_session=True)
                ended, seconds = self._watch(process, console_log, post_log, script,
                                             stop_when, linger, skip_countdown)
        console = plain_text(console_log.read_bytes().decode("utf-8", "replace"))
        return Result(ended, process.returncode, seconds, console, post_log.read_bytes(),
                      self.log_dir)

    def _watch(self, process, console_log, post_log, script, stop_when, linger, skip_countdown):
        start = time.monotonic()
        key_sent = not skip_countdown
        held_since = None
        while True:
            now = time.monotonic() - start
            if process.poll() is not None:
                return "exited", now
            console = plain_text(console_log.read_bytes().decode("utf-8", "replace"))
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
            time.sleep(POLL_SECONDS)

    @staticmethod
    def _end(process, how, seconds):
        os.kill(process.pid, signal.SIGKILL)
        process.wait()
        return how, seconds
