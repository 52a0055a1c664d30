# SPDX-License-Identifier: BSD-2-Clause-Patent
"""QEMU's q35 machine with OVMF, as the tests and try-in-qemu boot it: the firmware's files,
a fresh variable store, and the command line that gives the machine its fs0:, its POST-code
port and, for the test platform's counting timer, the shared-memory device."""

import os
import shutil
from collections.abc import Sequence
from pathlib import Path

from tools.qemu.post_codes import POST_CODE
from tools.unavailable import Unavailable

QEMU = "qemu-system-x86_64"
OVMF_DIR = Path(os.environ.get("OVMF_DIR", "/usr/share/OVMF"))
OVMF_CODE = OVMF_DIR / "OVMF_CODE_4M.fd"
OVMF_VARS = OVMF_DIR / "OVMF_VARS_4M.fd"

# The shared-memory device's size, which is its BAR's: a power of two from 4K to 512K reaches
# the timer at offset 0x808 and fits the window's alignment.
DEVICE_SIZE = "4K"
# The machine's memory.
MEMORY_MIB = 256


class FirmwareMissing(Unavailable):
    """QEMU or the OVMF files are not installed on this machine."""


def require_firmware() -> None:
    missing = [str(p) for p in (OVMF_CODE, OVMF_VARS) if not p.is_file()]
    if shutil.which(QEMU) is None:
        missing.insert(0, QEMU)
    if missing:
        raise FirmwareMissing("not installed: " + ", ".join(missing) +
                              " (Debian packages qemu-system-x86 and ovmf)")


def fresh_vars(path: Path) -> Path:
    """A new variable store at `path`, as OVMF ships it."""
    shutil.copyfile(OVMF_VARS, path)
    return Path(path)


def qemu_command(fs_dir: Path, vars_file: Path, post_log: Path, timer_file: Path | None = None,
                 device_size: str = DEVICE_SIZE, code: Path = OVMF_CODE,
                 extra: Sequence[str] = (), resets_in_place: bool = False) -> list[str]:
    """QEMU with OVMF (or the flash image `code`), `fs_dir` as fs0:, `vars_file` as the
    variable store, the bytes written to the POST-code port going to `post_log`, and any `extra`
    arguments. With `timer_file`, the machine has the shared-memory PCI device (1AF4:1110)
    whose BAR2 is the first `device_size` bytes of that file. The console is QEMU's standard
    input and output; any reset makes QEMU exit, or, with `resets_in_place`, restarts the same
    machine, whose clock and variable store keep what they held."""
    command = [
        QEMU, "-M", "q35", "-m", str(MEMORY_MIB), "-nographic",
        *(() if resets_in_place else ("-no-reboot",)),
        "-net", "none",
        "-drive", f"if=pflash,format=raw,readonly=on,file={code}",
        "-drive", f"if=pflash,format=raw,file={vars_file}",
        "-drive", f"file=fat:rw:{fs_dir},format=raw,media=disk",
        "-chardev", f"file,id=post,path={post_log}",
        "-device", f"isa-debugcon,iobase={POST_CODE:#x},chardev=post",
        *extra,
    ]
    if timer_file is not None:
        command += [
            "-object", f"memory-backend-file,id=pmtimer,size={device_size},share=on,"
            f"mem-path={timer_file}",
            "-device", "ivshmem-plain,memdev=pmtimer,bus=pcie.0,addr=0x5",
        ]
    return command
