#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Writes a release archive: a gzip-compressed tar holding one folder with the given files
under their own names and SHA256SUMS, their SHA-256 list in the form `sha256sum -c` reads.
The same files give the same bytes wherever and whenever it runs: the entries in name order,
each with time 0, owner and group 0 without names, and mode 644 (755 for the folder), and a
gzip header with neither a time nor a file name.

    release_archive.py --folder NAME --output NAME.tar.gz FILE..."""

import argparse
import gzip
import hashlib
import io
import sys
import tarfile
import typing
from pathlib import Path

SUMS = "SHA256SUMS"
FILE_MODE = 0o644
FOLDER_MODE = 0o755


def sha256_list(files: dict[str, bytes]) -> bytes:
    """`sha256sum` lines for the files, by name: digest, two spaces, the name."""
    return "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n"
                   for name, data in sorted(files.items())).encode()


def entry(name: str, size: int = 0, folder: bool = False) -> tarfile.TarInfo:
    info = tarfile.TarInfo(name)
    info.size = size
    info.mtime = 0
    info.uid = info.gid = 0
    info.uname = info.gname = ""
    info.type = tarfile.DIRTYPE if folder else tarfile.REGTYPE
    info.mode = FOLDER_MODE if folder else FILE_MODE
    return info


def archive(folder: str, files: dict[str, bytes]) -> bytes:
    """The archive of the files (name to contents) in the folder, with their SHA-256 list."""
    contents = dict(files, **{SUMS: sha256_list(files)})
    compressed = io.BytesIO()
    # The stubs take a tar's file object as IO[bytes], which a GzipFile is without being
    # declared so.
    with gzip.GzipFile(filename="", mode="wb", fileobj=compressed, mtime=0) as stream, \
            tarfile.open(fileobj=typing.cast(typing.IO[bytes], stream), mode="w",
                         format=tarfile.USTAR_FORMAT) as tar:
        tar.addfile(entry(folder, folder=True))
        for name, data in sorted(contents.items()):
            tar.addfile(entry(f"{folder}/{name}", len(data)), io.BytesIO(data))
    return compressed.getvalue()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--folder", required=True, help="the one folder the archive holds")
    parser.add_argument("--output", required=True, type=Path)
    parser.add_argument("files", nargs="+", type=Path, metavar="FILE")
    args = parser.parse_args()
    names = [path.name for path in args.files]
    if len(set(names)) != len(names):
        parser.error(f"two files of one name among {', '.join(names)}")
    if SUMS in names:
        parser.error(f"{SUMS} is the archive's own list, not a file to put in it")
    files = {path.name: path.read_bytes() for path in args.files}
    args.output.write_bytes(archive(args.folder, files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
