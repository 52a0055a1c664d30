# SPDX-License-Identifier: BSD-2-Clause-Patent
"""QEMU's machine protocol (QMP) on a Unix socket, as a run of the harness uses it: to give QEMU
commands (stop, reset, go on), to read and write the machine's I/O ports through the human
monitor's commands while the machine stands still, and to see the events QEMU reports (the
machine stopping at a reset among them)."""

import json
import re
import select
import socket
from pathlib import Path
from typing import Any

# How long QEMU may take to answer a command.
ANSWER_SECONDS = 10

# What the human monitor prints for a byte read from a port: "portb[0x0071] = 0x26".
_PORT_BYTE = re.compile(r"portb\[0x[0-9a-f]+\] = 0x([0-9a-f]+)")

Message = dict[str, Any]


class MonitorError(RuntimeError):
    """QEMU refused a command, or ended the conversation."""


class Monitor:
    """The machine protocol at `path`, which QEMU opens when given `arguments(path)`. Nothing is
    said until connect() finds the socket; the events that arrive meanwhile are kept for
    events()."""

    def __init__(self, path: Path) -> None:
        self.path = Path(path)
        self._socket: socket.socket | None = None
        self._received = b""
        self._events: list[Message] = []

    @staticmethod
    def arguments(path: Path) -> list[str]:
        """QEMU's options that open the monitor at `path` without waiting for a client."""
        return ["-qmp", f"unix:{path},server=on,wait=off"]

    def connect(self) -> bool:
        """Connects and leaves the protocol's greeting behind; False while QEMU has not opened
        the socket yet."""
        if self._socket is not None:
            return True
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.settimeout(ANSWER_SECONDS)
        try:
            client.connect(str(self.path))
        except (FileNotFoundError, ConnectionRefusedError):
            client.close()
            return False
        self._socket = client
        self._message()  # the greeting
        self.execute("qmp_capabilities")
        return True

    def close(self) -> None:
        if self._socket is not None:
            self._socket.close()
            self._socket = None

    def execute(self, command: str, **arguments: Any) -> Any:
        """The answer to a command; the events that come before it are kept for events()."""
        request: Message = {"execute": command}
        if arguments:
            request["arguments"] = arguments
        self._connected().sendall(json.dumps(request).encode() + b"\n")
        while True:
            message = self._message()
            if "event" in message:
                self._events.append(message)
            elif "error" in message:
                raise MonitorError(f"{command} refused: {message['error']}")
            else:
                return message["return"]

    def events(self) -> list[Message]:
        """The events QEMU has sent since the last call, without waiting for more."""
        while b"\n" in self._received or select.select([self._connected()], [], [], 0)[0]:
            message = self._message()
            if "event" in message:
                self._events.append(message)
        events, self._events = self._events, []
        return events

    def wait_for(self, event: str) -> Message:
        """The next event of that name, waited for as long as an answer; those before it are
        kept for events()."""
        for kept, message in enumerate(self._events):
            if message["event"] == event:
                return self._events.pop(kept)
        while True:
            message = self._message()
            if message.get("event") == event:
                return message
            if "event" in message:
                self._events.append(message)

    def read_port8(self, port: int) -> int:
        """A byte read from an I/O port of the machine, as the processor would read it."""
        answer = self.execute("human-monitor-command", **{"command-line": f"i/b {port:#x}"})
        found = _PORT_BYTE.search(answer)
        if found is None:
            raise MonitorError(f"no byte in QEMU's answer to a read of port {port:#x}: "
                               f"{answer!r}")
        return int(found.group(1), 16)

    def write_port8(self, port: int, value: int) -> None:
        """A byte written to an I/O port of the machine, as the processor would write it."""
        self.execute("human-monitor-command", **{"command-line": f"o/b {port:#x} {value:#x}"})

    def _connected(self) -> socket.socket:
        if self._socket is None:
            raise MonitorError(f"the monitor at {self.path} is not connected")
        return self._socket

    def _message(self) -> Message:
        while b"\n" not in self._received:
            data = self._connected().recv(4096)
            if not data:
                raise MonitorError("QEMU closed the monitor")
            self._received += data
        line, _, self._received = self._received.partition(b"\n")
        message: Message = json.loads(line)
        return message
