# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The guest's initial RAM file system: a "newc" cpio archive, written here so that it can
hold the console device node without privileges, with Debian's static busybox as every
command, the efivarfs module, the init script beside this file and what a scenario adds
(the services test module and the lists of calls it is to make)."""

import subprocess
from collections.abc import Mapping
from pathlib import Path, PurePosixPath

from tools.unavailable import Unavailable

BUSYBOX = Path("/bin/busybox")
INIT = Path(__file__).with_name("init")

DIRECTORY = 0o040755
EXECUTABLE = 0o100755
REGULAR = 0o100644
CHARACTER_DEVICE = 0o020600
CONSOLE = (5, 1)  # the kernel opens /dev/console for init's standard streams

DIRECTORIES = ["bin", "dev", "proc", "sbin", "sys", "usr", "usr/bin", "usr/sbin"]

# The services test module, and its two lists of calls (the init script's two runs of it):
# the calls before efivarfs is mounted and the last ones, the resets, after the guest's
# variable steps.
MODULE = "services_test.ko"
CALLS, FINAL = "calls", "final"
# The guest's own steps (steps.py), between the two runs of the module.
STEPS = "steps"


class BusyboxMissing(Unavailable):
    """busybox-static is not installed."""


def require_busybox() -> None:
    """The guest has no libraries: its busybox must be the statically linked one."""
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "busybox-static"],
                            capture_output=True, text=True).stdout
    if "install ok installed" not in status or not BUSYBOX.is_file():
        raise BusyboxMissing(f"no static {BUSYBOX}: Debian package busybox-static")


def write_initramfs(path: Path, efivarfs_module: Path,
                    extra_files: Mapping[str, bytes] | None = None) -> Path:
    """The archive at `path`; `extra_files` maps names to their contents, at its root or, in
    names such as "boots/1/calls", in folders of their own."""
    require_busybox()
    archive = _Archive()
    for directory in DIRECTORIES:
        archive.add(directory, DIRECTORY)
    archive.add("dev/console", CHARACTER_DEVICE, device=CONSOLE)
    archive.add("bin/busybox", EXECUTABLE, BUSYBOX.read_bytes())
    archive.add("init", EXECUTABLE, INIT.read_bytes())
    archive.add("efivarfs.ko", REGULAR, Path(efivarfs_module).read_bytes())
    folders = set(DIRECTORIES)
    for name, content in (extra_files or {}).items():
        # The kernel unpacks a file only into a folder the archive has already made.
        for folder in reversed(PurePosixPath(name).parents[:-1]):
            if str(folder) not in folders:
                folders.add(str(folder))
                archive.add(str(folder), DIRECTORY)
        archive.add(name, REGULAR, content)
    Path(path).write_bytes(archive.close())
    return Path(path)


class _Archive:
    def __init__(self) -> None:
        self._data = bytearray()
        self._inode = 0

    def add(self, name: str, mode: int, content: bytes = b"",
            device: tuple[int, int] = (0, 0)) -> None:
        self._inode += 1
        links = 2 if mode == DIRECTORY else 1
        fields = [self._inode, mode, 0, 0, links, 0, len(content), 0, 0, *device,
                  len(name) + 1, 0]
        self._data += b"070701" + b"".join(b"%08X" % field for field in fields)
        self._data += name.encode() + b"\0"
        self._pad()
        self._data += content
        self._pad()

    def close(self) -> bytes:
        self.add("TRAILER!!!", 0)
        return bytes(self._data)

    def _pad(self) -> None:
        self._data += b"\0" * (-len(self._data) % 4)
