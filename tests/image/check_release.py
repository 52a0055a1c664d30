#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Checks the release archive as an integrator takes it: unpacked with tar, it is one folder
named for the release holding exactly the release's files and SHA256SUMS, which `sha256sum -c`
accepts and which lists every other file; each file is the build's own, byte for byte; the
binary module in it holds together on its own; its text links only within itself and the
release; and its entries come in name order with no time, owner or name of the machine that
wrote it, so that the same files give the same archive. Its name is made of safe characters
and the build folder holds no other release. Its integration text states the board's values
and none of the reference board's, and names nothing of the source tree; its build record names
the board and the tools; its licence and changes are the tree's.

    check_release.py ARCHIVE --name FOLDER --build-dir DIR --board board.json
                     --source-dir TREE FILE..."""

import argparse
import json
import re
import subprocess
import sys
import tarfile
import tempfile
import tomllib
import uuid
from pathlib import Path

from tests.image import check_binary_module
from tests.image.check_results import report
from tools import markdown
from tools.release import driver_constants

SUMS = "SHA256SUMS"
FILE_MODE = 0o644
FOLDER_MODE = 0o755
# The gzip header's flags, the one that says a file name follows, and the modification time.
GZIP_FLAGS = 3
GZIP_FILE_NAME = 0x08
GZIP_TIME = slice(4, 8)
SAFE_NAME = re.compile(r"[A-Za-z0-9._+-]+")
ARCHIVE_PATTERN = "ChipsetRuntimeDxe-*.tar.gz"
# What only the source tree has: an integrator with the release alone has none of it.
TREE_ONLY = re.compile(r"\b(?:tools|tests|docs|cmake|boards|build|platform|rtc|reset)/"
                       r"|try-in-qemu|top of the tree|\.py\b|\.cmake\b|\{\{")
GUID = re.compile(r"\b[0-9A-Fa-f]{8}-(?:[0-9A-Fa-f]{4}-){3}[0-9A-Fa-f]{12}\b")
ADDRESS = re.compile(r"\b0x[0-9A-Fa-f]{8}\b")
DATE = re.compile(r"\b\d{4}-\d{2}-\d{2}\b")
BUILD_INFO_KEYS = ["source revision", "source tree clean", "board", "version", "compiler",
                   "linker"]
PATENT_GRANT = "hereby grants to those receiving rights under this license a perpetual"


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


def board_facts(board: dict) -> dict:
    """The values a board's integration text must state, as the text writes them."""
    repair = board["repair"]
    return {"file GUID": board["firmware_file"]["guid"].upper(),
            "window base": f"0x{board['window_base']:X}",
            "platform reset GUID": board["platform_reset_guid"].upper(),
            "repair date": f"{repair['year']:04}-{repair['month']:02}-{repair['day']:02}",
            "version": board["firmware_file"]["version"]}


def reference_facts(source_dir: Path) -> dict:
    """The reference board's values, from its board.toml, as the text would write them."""
    settings = tomllib.loads((source_dir / "boards/reference/board.toml").read_text())
    return {"file GUID": settings["firmware_file"]["guid"].upper(),
            "window base": f"0x{settings['window']['base']:X}",
            "platform reset GUID": settings["reset"]["platform_reset_guid"].upper(),
            "repair date": settings["repair"]["date"]}


def known_guids(source_dir: Path) -> set:
    """The GUIDs of the driver's own that a text may state: those its sources declare and the
    protocols its firmware file depends on, as the image build names them."""
    sources = [path for folder in ("platform", "rtc", "reset", "driver", "metronome")
               for path in sorted((source_dir / folder).rglob("*.[hc]*"))]
    guids = {str(value).upper() for value in driver_constants.read(sources).values()
             if isinstance(value, uuid.UUID)}
    image_build = (source_dir / "cmake/image.cmake").read_text()
    return guids | set(re.findall(r"set\(\w+_GUID ([0-9A-F-]{36})\)", image_build))


def integration_text(text: str, board: dict, source_dir: Path) -> list:
    """(ok, what) for the release's INTEGRATION.md against the board it was built for."""
    facts = board_facts(board)
    results = [(value in text, f"INTEGRATION.md states the board's {what} {value}")
               for what, value in facts.items()]
    members = [member for hook_list in board["hook_lists"].values() for member in hook_list]
    missing = [member for member in members if f"`{member}`" not in text]
    results.append((not missing, f"INTEGRATION.md names the board's hooks: missing "
                                 f"{missing or 'none'}"))
    for what, value in reference_facts(source_dir).items():
        if value != facts[what]:
            results.append((value not in text,
                            f"INTEGRATION.md holds no reference-board {what} ({value})"))
    allowed = {facts["file GUID"], facts["platform reset GUID"]} | known_guids(source_dir)
    strangers = sorted({found.upper() for found in GUID.findall(text)} - allowed)
    results.append((not strangers, f"every GUID in INTEGRATION.md is the board's or the "
                                   f"driver's own: {strangers or 'no other'}"))
    addresses = sorted({found for found in ADDRESS.findall(text)
                        if int(found, 16) != board["window_base"]})
    results.append((not addresses, f"every address in INTEGRATION.md is the board's window "
                                   f"base: {addresses or 'no other'}"))
    dates = sorted(set(DATE.findall(text)) - {facts["repair date"]})
    results.append((not dates, f"every date in INTEGRATION.md is the board's repair date: "
                               f"{dates or 'no other'}"))
    tree = sorted({found.group(0) for found in TREE_ONLY.finditer(text)})
    results.append((not tree, f"INTEGRATION.md names nothing of the source tree nor a "
                              f"placeholder: {tree or 'none'}"))
    return results


def build_info(text: str, board: dict) -> list:
    """(ok, what) for BUILD-INFO: its keys in order, the board's name and version, a revision,
    and tools that answered."""
    fields = dict(line.split(": ", 1) for line in text.splitlines() if ": " in line)
    keys = [line.split(": ", 1)[0] for line in text.splitlines()]
    revision = fields.get("source revision", "")
    return [
        (keys == BUILD_INFO_KEYS, f"BUILD-INFO has the lines {BUILD_INFO_KEYS}: {keys}"),
        (fields.get("board") == board["board"], f"BUILD-INFO names the board {board['board']}"),
        (fields.get("version") == board["firmware_file"]["version"],
         f"BUILD-INFO names the version {board['firmware_file']['version']}"),
        (revision == "unknown" or re.fullmatch(r"[0-9a-f]{40,64}", revision) is not None,
         f"BUILD-INFO's revision {revision!r} is a commit or unknown"),
        (fields.get("source tree clean") in ("yes", "no", "unknown"),
         f"BUILD-INFO says whether the tree was clean: {fields.get('source tree clean')!r}"),
        (all(fields.get(tool, "unknown") != "unknown" for tool in ("compiler", "linker")),
         f"BUILD-INFO names the compiler and the linker: {fields.get('compiler')!r}, "
         f"{fields.get('linker')!r}"),
    ]


def identity(archive: Path, name: str, build_dir: Path) -> list:
    """(ok, what) for the archive's name and the build folder's one release."""
    others = sorted(path.name for path in build_dir.glob(ARCHIVE_PATTERN) if path != archive)
    return [(SAFE_NAME.fullmatch(name) is not None and archive.name == f"{name}.tar.gz",
             f"the release's name {archive.name} is {name}.tar.gz, of [A-Za-z0-9._+-] alone"),
            (not others, f"the build folder holds no other release: {others or 'none'}")]


def tree_files(folder: Path, source_dir: Path) -> list:
    """(ok, what) for the licence and the changes the release carries."""
    results = []
    for name in ("LICENSE", "CHANGELOG.md"):
        path = folder / name
        results.append((path.is_file() and path.read_bytes() == (source_dir / name).read_bytes(),
                        f"{name} is the tree's own"))
    licence = (folder / "LICENSE").read_text() if (folder / "LICENSE").is_file() else ""
    results.append((PATENT_GRANT in licence, "LICENSE grants a patent licence"))
    changes = (folder / "CHANGELOG.md").read_text() if (folder / "CHANGELOG.md").is_file() else ""
    numbers = re.findall(r"#\d+|\b[Ii]ssue \d+", changes)
    results.append((changes.startswith("# ") and not numbers,
                    f"CHANGELOG.md is a page that names no issue numbers: {numbers or 'none'}"))
    return results


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("archive", type=Path)
    parser.add_argument("--name", required=True, help="the folder the archive holds")
    parser.add_argument("--build-dir", required=True, type=Path,
                        help="the image build's folder, where the release's files lie")
    parser.add_argument("--board", required=True, type=Path,
                        help="the image build's board.json")
    parser.add_argument("--source-dir", required=True, type=Path, help="the top of the tree")
    parser.add_argument("files", nargs="+", metavar="FILE", help="the release's files")
    args = parser.parse_args()
    board = json.loads(args.board.read_text())
    results = entries(args.archive, args.name) + identity(args.archive.resolve(), args.name,
                                                          args.build_dir.resolve())
    with tempfile.TemporaryDirectory(prefix="release-") as temp:
        done = subprocess.run(["tar", "-xzf", str(args.archive.resolve())], cwd=temp,
                              capture_output=True, text=True)
        results.append((done.returncode == 0, f"tar -xzf: exit {done.returncode} "
                                              f"{done.stderr.strip()!r}"))
        folder = Path(temp) / args.name
        if folder.is_dir():
            results += unpacked(folder, args.files, args.build_dir)
            results += tree_files(folder, args.source_dir)
            for name, check in (("INTEGRATION.md", lambda text: integration_text(
                    text, board, args.source_dir)), ("BUILD-INFO", lambda text: build_info(
                        text, board))):
                path = folder / name
                results += check(path.read_text()) if path.is_file() else [
                    (False, f"the release holds no {name}")]
        else:
            results.append((False, f"unpacked, there is no folder {args.name}"))
    return report(results)


if __name__ == "__main__":
    sys.exit(main())
