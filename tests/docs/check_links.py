#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Checks that every relative link of the documentation's pages points at a file of the tree,
and every #anchor at a heading of its page as GitHub names it: README.md, docs/*.md and the
READMEs of the test levels that have one.

    check_links.py TOP"""

import argparse
import sys
from pathlib import Path
from typing import List

from tools import markdown

PAGES = ["README.md", "docs/*.md", "tests/os/README.md", "tests/fuzz/README.md"]


def pages(top: Path) -> List[Path]:
    """The pages checked, each pattern matching at least one."""
    found: List[Path] = []
    for pattern in PAGES:
        matched = sorted(top.glob(pattern))
        if not matched:
            raise FileNotFoundError(f"no page {top / pattern}")
        found += matched
    return found


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("top", type=Path, help="the top of the source tree")
    args = parser.parse_args()
    checked = pages(args.top)
    faults = [fault for page in checked for fault in markdown.broken_links(page)]
    for fault in faults:
        print(fault, file=sys.stderr)
    links = sum(len(list(filter(markdown.is_relative, markdown.links(page.read_text()))))
                for page in checked)
    print(f"{len(checked)} pages, {links} relative links, {len(faults)} broken")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
