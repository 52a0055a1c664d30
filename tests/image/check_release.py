#!/usr/bin/env python3
"""Checks the release archive as an integrator takes it: unpacked with tar, it is one folder
named for the release holding exactly the release's files and SHA256SUMS, which `sha256sum -c`
accepts and which lists every other file; each file is the build's own, byte for byte; the
binary module in it holds together on its own; its text links only within itself and the
release; and its entries come in name order with no time, owner or name of the machine that
wrote it, so that the same files give the same archive.

    check_release.py ARCHIVE --name FOLDER --build-dir DIR FILE..."""

import argparse
import subprocess
import sys
import tarfile
import tempfile
from pathlib import Path

from tests.image import check_binary_module
from tests.image.check_results import report
from tools import markdown

SUMS = "SHA256SUMS"
FILE_MODE = 0o644
FOLDER_MODE = 0o755
# The gzip header's flags, the one that says a file name follows, and the modification time.
GZIP_FLAGS = 3
GZIP_FILE_NAME = 0x08
GZIP_TIME = slice(4, 8)


def entries(archive: Path, name: str) -> list:
    """(ok, what) for the archive's entries as tar lists them."""
    with tarfile.open(archive) as tar:
        members = tar.getmembers()
    names = [member.name for member in members]
    stamped = [member.name for member in members
               if member.mtime or member.uid or member.gid or member.uname or member.gname]
    modes = [member.name for member in members
             if member.mode != (FOLDER_MODE if member.isdir() else FILE_MODE)]
    header = archive.read_bytes()[:GZIP_TIME.stop]
    return [
        (names[:1] == [name] and members[0].isdir(), f"the first entry {names[:1]} is the folder"),
        (all(member.isfile() and Path(member.name).parent == Path(name)
             for member in members[1:]), f"every other entry is a file in {name}/"),
        (names == sorted(names), "entries in name order"),
        (not stamped, f"no time, owner or group on any entry: {stamped or 'none'} carry one"),
        (not modes, f"modes {FILE_MODE:o} and {FOLDER_MODE:o}: {modes or 'none'} differ"),
        (header[GZIP_TIME] == bytes(4) and not header[GZIP_FLAGS] & GZIP_FILE_NAME,
         "no time or file name in the gzip header"),
    ]


def unpacked(folder: Path, files: list, build_dir: Path) -> list:
    """(ok, what) for the unpacked folder against the release's files in the build."""
    held = sorted(path.name for path in folder.iterdir())
    results = [(held == sorted(files + [SUMS]), f"holds {held}, the release's files and {SUMS}")]
    done = subprocess.run(["sha256sum", "--check", "--strict", SUMS], cwd=folder,
                          capture_output=True, text=True)
    checked = sorted(line.rpartition(": OK")[0] for line in done.stdout.splitlines()
                     if line.endswith(": OK"))
    results += [
        (done.returncode == 0, f"sha256sum -c {SUMS}: exit {done.returncode} "
                               f"{(done.stdout + done.stderr).strip()!r}"),
        (checked == sorted(name for name in held if name != SUMS),
         f"{SUMS} lists every other file: {checked}"),
    ]
    for name in files:
        path = folder / name
        results.append((path.is_file() and path.read_bytes() == (build_dir / name).read_bytes(),
                        f"{name} is the build's own"))
    for name in files:
        if name.endswith(".md") and (folder / name).is_file():
            broken = markdown.broken_links(folder / name)
            results.append((not broken, f"{name} links only within the release: "
                                        f"{'; '.join(broken) or 'no link broken'}"))
    modules = [name for name in files if name.endswith(".inf")]
    firmware_files = [name for name in files if name.endswith(".ffs")]
    results.append((len(modules) == len(firmware_files) == 1,
                    f"one binary module {modules} and one firmware file {firmware_files}"))
    if len(modules) == len(firmware_files) == 1:
        results += [(ok, f"in the release: {what}") for ok, what in check_binary_module.check(
            folder / modules[0], (folder / firmware_files[0]).read_bytes())]
    return results


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("archive", type=Path)
    parser.add_argument("--name", required=True, help="the folder the archive holds")
    parser.add_argument("--build-dir", required=True, type=Path,
                        help="the image build's folder, where the release's files lie")
    parser.add_argument("files", nargs="+", metavar="FILE", help="the release's files")
    args = parser.parse_args()
    results = entries(args.archive, args.name)
    with tempfile.TemporaryDirectory(prefix="release-") as temp:
        done = subprocess.run(["tar", "-xzf", str(args.archive.resolve())], cwd=temp,
                              capture_output=True, text=True)
        results.append((done.returncode == 0, f"tar -xzf: exit {done.returncode} "
                                              f"{done.stderr.strip()!r}"))
        folder = Path(temp) / args.name
        if folder.is_dir():
            results += unpacked(folder, args.files, args.build_dir)
        else:
            results.append((False, f"unpacked, there is no folder {args.name}"))
    return report(results)


if __name__ == "__main__":
    sys.exit(main())
