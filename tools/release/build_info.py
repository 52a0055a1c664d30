#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Writes the release's BUILD-INFO: what the release was built from, one `key: value` a line:
the source revision and whether the tree held changes not committed (from git, or "unknown"
where the tree is no git checkout or git is missing), the board, its version, and the first
line of the compiler's and the linker's `--version`. It holds no time and no path, so that
the same revision built with the same tools gives the same file. The file is written only when
its text changes, so that an unchanged build leaves the release as it was.

    build_info.py --source DIR --board NAME --version TEXT --compiler CXX --linker LINK
                  --output BUILD-INFO"""

import argparse
import subprocess
import sys
from pathlib import Path
from typing import List

UNKNOWN = "unknown"


def _run(command: List[str], cwd: "Path | None" = None) -> "str | None":
    """The command's output, or None when it cannot run or fails."""
    try:
        done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, check=False)
    except OSError:
        return None
    return done.stdout if done.returncode == 0 else None


def revision(source: Path) -> tuple[str, str]:
    """(revision, clean) of the tree: clean is "yes", "no" or "unknown"."""
    head = _run(["git", "rev-parse", "--verify", "HEAD"], source)
    if head is None:
        return UNKNOWN, UNKNOWN
    status = _run(["git", "status", "--porcelain", "--untracked-files=no"], source)
    clean = UNKNOWN if status is None else ("yes" if not status.strip() else "no")
    return head.strip(), clean


def version_line(tool: str) -> str:
    output = _run([tool, "--version"])
    lines = (output or "").strip().splitlines()
    return lines[0].strip() if lines else UNKNOWN


def build_info(source: Path, board: str, version: str, compiler: str, linker: str) -> str:
    commit, clean = revision(source)
    fields = [("source revision", commit), ("source tree clean", clean), ("board", board),
              ("version", version), ("compiler", version_line(compiler)),
              ("linker", version_line(linker))]
    return "".join(f"{key}: {value}\n" for key, value in fields)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", required=True, type=Path, help="the top of the tree")
    parser.add_argument("--board", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--linker", required=True)
    parser.add_argument("--output", required=True, type=Path)
    args = parser.parse_args()
    text = build_info(args.source, args.board, args.version, args.compiler, args.linker)
    if not args.output.is_file() or args.output.read_text() != text:
        args.output.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
