#!/usr/bin/env python3
"""Writes chosen sections of a Markdown file to a file of their own: each from its `## TITLE`
heading to the next heading of that level or above, its subsections with it, under a title
line of the caller's. The release takes the README's integration sections this way, so that
their text is written once.

    readme_sections.py --readme README.md --section TITLE [--section TITLE ...]
                       --title TEXT --output INTEGRATION.md"""

import argparse
import re
import sys
from pathlib import Path

HEADING = re.compile(r"(#{1,6})[ \t]+(.+?)[ \t]*")
SECTION_LEVEL = 2
FENCE = re.compile(r"(```|~~~)")


class SectionError(ValueError):
    """A section asked for that the file does not have, or has twice."""


def sections(markdown: str, titles: list[str]) -> str:
    """The sections named by their titles, in the order asked, each ending with one newline
    and one blank line between them."""
    found: dict[str, list[str]] = {}
    current: list[str] | None = None
    fenced = False
    for line in markdown.splitlines():
        if FENCE.match(line):
            fenced = not fenced
        heading = None if fenced else HEADING.fullmatch(line)
        if heading and len(heading.group(1)) <= SECTION_LEVEL:
            level, title = len(heading.group(1)), heading.group(2)
            if level == SECTION_LEVEL and title in found and title in titles:
                raise SectionError(f"two sections {title!r}")
            current = found.setdefault(title, []) if level == SECTION_LEVEL else None
        if current is not None:
            current.append(line)
    missing = [title for title in titles if title not in found]
    if missing:
        raise SectionError(f"no section {', '.join(map(repr, missing))}")
    return "\n\n".join("\n".join(found[title]).strip("\n") for title in titles) + "\n"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--readme", required=True, type=Path)
    parser.add_argument("--section", required=True, action="append", dest="sections",
                        metavar="TITLE", help="a level-2 heading's text")
    parser.add_argument("--title", required=True, help="the first line's text")
    parser.add_argument("--output", required=True, type=Path)
    args = parser.parse_args()
    try:
        text = sections(args.readme.read_text(), args.sections)
    except SectionError as error:
        print(f"{args.readme}: {error}", file=sys.stderr)
        return 1
    args.output.write_text(f"# {args.title}\n\n{text}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
