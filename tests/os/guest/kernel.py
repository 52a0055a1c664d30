# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The guest's kernel: Debian's current amd64 kernel package, fetched once with apt and kept
in the user's cache directory. Only the kernel and the efivarfs module are taken from it.
Modules of our own are built against the installed headers of the same version."""

import fcntl
import os
import re
import shutil
import subprocess
import tempfile
from collections.abc import Sequence
from pathlib import Path

from tools.unavailable import Unavailable

META_PACKAGE = "linux-image-amd64"
IMAGE_PREFIX = "linux-image-"
HEADERS = Path("/usr/src")
CACHE = Path(os.environ.get("XDG_CACHE_HOME", Path.home() / ".cache")) / "chipset-os-tests"
WANTED = ["./boot/vmlinuz-*", "*/kernel/fs/efivarfs/efivarfs.ko"]

# The arguments every boot of the kernel takes. io_delay=none keeps the kernel's own port 0x80
# delay writes out of the POST-code log.
KERNEL_ARGUMENTS = "console=ttyS0 io_delay=none"

# A boot takes 12-18 s under software emulation alone and about 55 s with eight runs on two
# cores; the bound allows for a slower, busier machine than that.
BOOT_SECONDS = 240


class KernelUnavailable(Unavailable):
    """The kernel package cannot be named or fetched here."""


class HeadersMissing(Unavailable):
    """The headers of the guest's kernel are not installed."""


class Kernel:
    def __init__(self, directory: Path) -> None:
        self.image = directory / "vmlinuz"
        self.efivarfs = directory / "efivarfs.ko"


def current_package() -> str:
    """The versioned kernel package the meta-package depends on now."""
    listing = _run(["apt-cache", "depends", META_PACKAGE])
    found = re.search(r"Depends: (linux-image-\S+)", listing)
    if found is None:
        raise KernelUnavailable(f"apt knows no {META_PACKAGE}; run apt-get update")
    return found.group(1)


def headers_dir() -> Path:
    """The build tree of the headers matching the current kernel package (Debian's
    linux-headers-<version>, with linux-kbuild and the compiler the kernel was built with)."""
    try:
        version = current_package().removeprefix(IMAGE_PREFIX)
    except KernelUnavailable as unknown:
        raise HeadersMissing(str(unknown)) from unknown
    headers = HEADERS / f"linux-headers-{version}"
    if not (headers / "Makefile").is_file():
        raise HeadersMissing(f"no {headers}: Debian package linux-headers-{version} "
                             f"(tools/install-dependencies.sh installs it)")
    return headers


def fetch_kernel() -> Kernel:
    """The kernel of the current package, downloaded and unpacked on first use. Scenarios run
    in parallel: the first one fetches, the others wait for it on the cache's lock."""
    package = current_package()
    kernel = Kernel(CACHE / package)
    CACHE.mkdir(parents=True, exist_ok=True)
    with open(CACHE / ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not (kernel.image.is_file() and kernel.efivarfs.is_file()):
            _unpack(package, CACHE / package)
    return kernel


def _unpack(package: str, target: Path) -> None:
    with tempfile.TemporaryDirectory(dir=CACHE) as temp_dir:
        temp = Path(temp_dir)
        try:
            _run(["apt-get", "download", "-q", package], cwd=temp)
        except KernelUnavailable:
            if os.geteuid() != 0:
                raise
            # The package lists may name a kernel the archive has since replaced.
            _run(["apt-get", "update", "-qq"])
            _run(["apt-get", "download", "-q", package], cwd=temp)
        (deb,) = temp.glob("*.deb")
        tree = temp / "tree"
        tree.mkdir()
        _run(["sh", "-c", 'dpkg-deb --fsys-tarfile "$0" | tar -x --wildcards "$@"', deb, *WANTED],
             cwd=tree)
        (image,) = tree.glob("boot/vmlinuz-*")
        (module,) = tree.glob("lib/modules/*/kernel/fs/efivarfs/efivarfs.ko")
        unpacked = temp / "unpacked"
        unpacked.mkdir()
        shutil.move(image, unpacked / "vmlinuz")
        shutil.move(module, unpacked / "efivarfs.ko")
        unpacked.rename(target)


def _run(command: Sequence[str | Path], cwd: Path | None = None) -> str:
    try:
        done = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    except FileNotFoundError as missing:
        raise KernelUnavailable(f"{command[0]} is not installed") from missing
    if done.returncode != 0:
        raise KernelUnavailable(f"{' '.join(map(str, command))} failed: {done.stderr.strip()}")
    return done.stdout
