#!/usr/bin/env python3
"""Writes the release's integration text: documentation pages, each whole, one after the
other under a title line of the caller's. Each page's headings go one level down, so that its
title heads its section; a link to another page taken goes to that page's section, and a link
to anything else of the tree, which the release does not hold, is left as its text in quotes.
The release takes docs/integrating.md and docs/debugging.md this way, so that their text is
written once.

    integration_text.py --page docs/integrating.md [--page PAGE ...]
                        --title TEXT --output INTEGRATION.md"""

import argparse
import re
import sys
from pathlib import Path
from typing import Callable, Dict, List, Tuple

from tools import markdown


class PageError(ValueError):
    """A page that cannot be taken as it is."""


def _title(name: str, page: str) -> str:
    """The page's first heading, which must be its one heading of level 1."""
    levels = markdown.headings(page)
    if not levels or levels[0][0] != 1 or [level for level, _ in levels].count(1) != 1:
        raise PageError(f"{name}: not a page: it must start with its one heading of level 1")
    return levels[0][1]


def _section(page: str, sections: Dict[str, str]) -> str:
    """The page with its headings one level down and its links for the release."""
    def link(found: "re.Match[str]") -> str:
        taken = markdown.Link(0, found.group(2), found.group(3), found.group(1) == "!")
        path, anchor = taken.parts()
        if not markdown.is_relative(taken) or not path:
            return found.group(0)
        name = Path(path).name
        if name in sections and not taken.image:
            return f"[{taken.text}](#{anchor or markdown.slug(sections[name])})"
        return f'"{taken.text}"'

    fenced = False
    lines = []
    for line in page.splitlines():
        if markdown.FENCE.match(line):
            fenced = not fenced
        elif not fenced:
            if markdown.HEADING.fullmatch(line):
                line = "#" + line
            line = _outside_code_spans(line, lambda text: markdown.LINK.sub(link, text))
        lines.append(line)
    return "\n".join(lines).strip("\n") + "\n"


def _outside_code_spans(line: str, change: Callable[[str], str]) -> str:
    """The line with `change` applied to its text between code spans."""
    pieces = []
    start = 0
    for span in markdown.CODE_SPAN.finditer(line):
        pieces += [change(line[start:span.start()]), span.group(0)]
        start = span.end()
    return "".join(pieces + [change(line[start:])])


def integration_text(title: str, pages: List[Tuple[str, str]]) -> str:
    """The text of the pages, given as (file name, Markdown), under the title line."""
    sections = {name: _title(name, page) for name, page in pages}
    if len(sections) != len(pages):
        raise PageError(f"a page given twice: {', '.join(name for name, _ in pages)}")
    return f"# {title}\n\n" + "\n".join(_section(page, sections) for _, page in pages)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", required=True, action="append", dest="pages", type=Path,
                        help="a page of docs/, taken whole")
    parser.add_argument("--title", required=True, help="the first line's text")
    parser.add_argument("--output", required=True, type=Path)
    args = parser.parse_args()
    pages = [(page.name, page.read_text()) for page in args.pages]
    try:
        text = integration_text(args.title, pages)
    except PageError as error:
        print(f"integration text: {error}", file=sys.stderr)
        return 1
    args.output.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
