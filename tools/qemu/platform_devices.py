# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The platform's own devices that must be told of a reset, added to a QEMU run: an NVMe disk
(a scratch image made for the run) and a TPM 2.0 (swtpm, a process of the run's own), with
QEMU's trace of what the firmware or the system did to them. The firmware's NVMe and TPM
drivers act at a reset only through the Reset Notification protocol: the controller's
shutdown (CC.SHN) and TPM2_Shutdown are the signs that the notifications ran."""

import contextlib
import dataclasses
import re
import shutil
import subprocess
import tempfile
import time
from collections.abc import Iterator
from pathlib import Path

from tools.unavailable import Unavailable

SWTPM = "swtpm"
# How long swtpm may take to open its control socket, and to end once asked.
SWTPM_START_SECONDS = 10
SWTPM_END_SECONDS = 5
# The NVMe namespace's backing file: a few blocks are all the firmware's driver needs.
DISK_BYTES = 1 << 20

# QEMU's trace events: the controller enabled (CC.EN) and shut down (CC.SHN newly set, so a
# repeated shutdown of a controller already shut down does not show), and every command and
# response of the TPM as a dump.
NVME_START = "pci_nvme_mmio_start_success"
NVME_SHUTDOWN = "pci_nvme_mmio_shutdown_set"
TPM_BUFFER = "tpm_util_show_buffer"
TRACE_EVENTS = (NVME_START, NVME_SHUTDOWN, TPM_BUFFER)

TPM2_SHUTDOWN_CLEAR = bytes.fromhex("80 01 00 00 00 0C 00 00 01 45 00 00")

# An event's line: the event's name, after the "PID@SECONDS:" that QEMU puts first when its
# messages carry timestamps. A TPM dump's line names the direction and the length; the bytes
# follow on lines of their own, 16 a line.
_EVENT = re.compile(r"^(?:\d+@\d+\.\d+:)?(\w+)(?: (.*))?$")
_TPM_HEADER = re.compile(r"direction: (To|From) TPM len: (\d+)")
_HEX_LINE = re.compile(r"^(?:[0-9A-Fa-f]{2} ?)+$")


# A trace event: ("nvme_start",), ("nvme_shutdown",), or ("to_tpm" or "from_tpm", bytes).
Event = tuple[str] | tuple[str, bytes]


class SwtpmMissing(Unavailable):
    """swtpm is not installed."""


class TraceUnreadable(Exception):
    """QEMU's trace holds a TPM dump that is not what this reader expects."""


def require_swtpm() -> None:
    if shutil.which(SWTPM) is None:
        raise SwtpmMissing(f"not installed: {SWTPM} (Debian package swtpm)")


@dataclasses.dataclass(frozen=True)
class Trace:
    """What QEMU's trace shows, in its order: ("nvme_start",), ("nvme_shutdown",), and
    ("to_tpm" or "from_tpm", bytes)."""

    events: tuple[Event, ...]

    def count(self, kind: str) -> int:
        return sum(1 for event in self.events if event[0] == kind)

    def tpm_commands(self) -> list[bytes]:
        return [data for kind, *rest in self.events if kind == "to_tpm"
                for data in rest if isinstance(data, bytes)]

    def tpm_shutdowns(self) -> int:
        return self.tpm_commands().count(TPM2_SHUTDOWN_CLEAR)

    def describe(self) -> str:
        commands = self.tpm_commands()
        last = commands[-1].hex(" ").upper() if commands else "none"
        return (f"NVMe controller started {self.count('nvme_start')} time(s), shut down "
                f"{self.count('nvme_shutdown')} time(s); {len(commands)} TPM command(s), "
                f"{self.tpm_shutdowns()} of them TPM2_Shutdown(CLEAR), the last {last}")


def read_trace(text: str) -> Trace:
    """The events of a trace log written with TRACE_EVENTS (other events are passed over)."""
    events: list[Event] = []
    lines = iter(text.splitlines())
    for line in lines:
        found = _EVENT.match(line.strip())
        if found is None:
            continue
        name, rest = found.group(1), found.group(2) or ""
        if name == NVME_START:
            events.append(("nvme_start",))
        elif name == NVME_SHUTDOWN:
            events.append(("nvme_shutdown",))
        elif name == TPM_BUFFER:
            header = _TPM_HEADER.search(rest)
            if header is None:
                raise TraceUnreadable(f"a TPM dump without its direction and length: {line!r}")
            events.append(("to_tpm" if header.group(1) == "To" else "from_tpm",
                           _dump(lines, int(header.group(2)), line)))
    return Trace(tuple(events))


def _dump(lines: Iterator[str], length: int, header: str) -> bytes:
    data = bytearray()
    while len(data) < length:
        line = next(lines, "").strip()
        if not _HEX_LINE.match(line):
            raise TraceUnreadable(f"{header!r} is followed by {len(data)} of its {length} "
                                  f"bytes, then {line!r}")
        data += bytes.fromhex(line)
    if len(data) != length:
        raise TraceUnreadable(f"{header!r} is followed by {len(data)} bytes")
    return bytes(data)


@dataclasses.dataclass(frozen=True)
class PlatformDevices:
    qemu_args: list[str]  # the disk, the TPM and the trace, for QEMU's command line
    trace_log: Path

    def trace(self) -> Trace:
        """What QEMU traced; read once QEMU has ended, when its log is complete."""
        return read_trace(self.trace_log.read_text(errors="replace"))


@contextlib.contextmanager
def platform_devices(log_dir: Path, name: str) -> Iterator[PlatformDevices]:
    """An NVMe disk and a running swtpm, both in a temporary directory, and QEMU's trace going
    to NAME.trace.log in `log_dir` (swtpm's own messages to NAME.swtpm.log). swtpm ends when
    QEMU closes its socket; it is ended by its PID however the block ends."""
    require_swtpm()
    log_dir = Path(log_dir)
    log_dir.mkdir(parents=True, exist_ok=True)
    trace_log = log_dir / f"{name}.trace.log"
    trace_log.unlink(missing_ok=True)
    with (tempfile.TemporaryDirectory(prefix="platform-devices-") as temp,
          open(log_dir / f"{name}.swtpm.log", "wb") as swtpm_log):
        disk = Path(temp) / "disk.img"
        with open(disk, "wb") as image:
            image.truncate(DISK_BYTES)
        state = Path(temp) / "tpm"
        state.mkdir()
        socket = state / "sock"
        swtpm = subprocess.Popen(
            [SWTPM, "socket", "--tpm2", "--tpmstate", f"dir={state}",
             "--ctrl", f"type=unixio,path={socket}", "--terminate",
             "--flags", "startup-clear"],
            stdin=subprocess.DEVNULL, stdout=swtpm_log, stderr=swtpm_log,
            start_new_session=True)
        try:
            _wait_for_socket(swtpm, socket, swtpm_log.name)
            yield PlatformDevices([
                "-drive", f"file={disk},if=none,id=nvme0,format=raw",
                "-device", "nvme,drive=nvme0,serial=PLATFORM0",
                "-chardev", f"socket,id=chrtpm,path={socket}",
                "-tpmdev", "emulator,id=tpm0,chardev=chrtpm",
                "-device", "tpm-tis,tpmdev=tpm0",
                "-d", ",".join(f"trace:{event}" for event in TRACE_EVENTS),
                "-D", str(trace_log),
            ], trace_log)
        finally:
            _end(swtpm)


def _wait_for_socket(swtpm: subprocess.Popen[bytes], socket: Path, log: str) -> None:
    deadline = time.monotonic() + SWTPM_START_SECONDS
    while not socket.exists():
        if swtpm.poll() is not None:
            raise RuntimeError(f"swtpm ended with {swtpm.returncode} before it opened "
                               f"{socket} (see {log})")
        if time.monotonic() > deadline:
            raise RuntimeError(f"swtpm did not open {socket} in {SWTPM_START_SECONDS} s "
                               f"(see {log})")
        time.sleep(0.02)


def _end(swtpm: subprocess.Popen[bytes]) -> None:
    if swtpm.poll() is not None:
        return
    swtpm.terminate()
    try:
        swtpm.wait(timeout=SWTPM_END_SECONDS)
    except subprocess.TimeoutExpired:
        swtpm.kill()
        swtpm.wait()
