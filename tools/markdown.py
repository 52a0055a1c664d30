# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Markdown as GitHub shows it, as far as the project's pages use it: the headings outside
fenced code and the anchors GitHub gives them, and the links of the text with where they
point. The link check of the pages, the release's integration text and its check read pages
this way."""

import re
from pathlib import Path
from typing import Iterator, List, NamedTuple, Optional, Set, Tuple

HEADING = re.compile(r"(#{1,6})[ \t]+(.+?)[ \t]*")
FENCE = re.compile(r"(```|~~~)")
# [text](target) and ![text](target): text without brackets, a target without spaces.
LINK = re.compile(r"(!?)\[([^\]]*)\]\(([^()\s]+)\)")
CODE_SPAN = re.compile(r"`[^`\n]*`")
# A target with a scheme (https:, mailto:) leaves the tree.
SCHEME = re.compile(r"[A-Za-z][A-Za-z0-9+.-]*:")


class Link(NamedTuple):
    line: int  # counted from 1
    text: str
    target: str
    image: bool

    def parts(self) -> Tuple[str, Optional[str]]:
        """The target's path ('' for the page itself) and its anchor, if it has one."""
        path, hash_sign, anchor = self.target.partition("#")
        return path, anchor if hash_sign else None


def outside_fences(markdown: str) -> Iterator[Tuple[int, str]]:
    """(number, line) for the lines outside fenced code, fences included, counted from 1."""
    fenced = False
    for number, line in enumerate(markdown.splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, line


def headings(markdown: str) -> List[Tuple[int, str]]:
    """(level, text) of every heading outside fenced code, in order."""
    found = []
    for _, line in outside_fences(markdown):
        heading = HEADING.fullmatch(line)
        if heading:
            found.append((len(heading.group(1)), heading.group(2)))
    return found


def slug(heading: str) -> str:
    """The anchor GitHub gives a heading of this text, before it tells repeated ones apart: the
    text as shown (code spans' text, links' text), lower case, without punctuation but hyphens
    and underscores, each space a hyphen."""
    shown = LINK.sub(lambda link: link.group(2), heading).replace("`", "")
    return re.sub(r"[^\w\- ]", "", shown.lower()).replace(" ", "-")


def anchors(markdown: str) -> Set[str]:
    """Every heading's anchor; a repeated one gets -1, -2 ... as GitHub numbers them."""
    seen: Set[str] = set()
    for _, text in headings(markdown):
        anchor = base = slug(text)
        number = 0
        while anchor in seen:
            number += 1
            anchor = f"{base}-{number}"
        seen.add(anchor)
    return seen


def links(markdown: str) -> List[Link]:
    """The links and pictures of the text, outside fenced code and code spans."""
    found = []
    for number, line in outside_fences(markdown):
        for link in LINK.finditer(CODE_SPAN.sub("", line)):
            found.append(Link(number, link.group(2), link.group(3), link.group(1) == "!"))
    return found


def is_relative(link: Link) -> bool:
    """Whether the link points into the tree (or the page) rather than elsewhere."""
    return not SCHEME.match(link.target) and not link.target.startswith("/")


def broken_links(page: Path) -> List[str]:
    """'PAGE:LINE: why' for each relative link of the page whose file, or heading, is not
    there."""
    faults = []
    for link in filter(is_relative, links(page.read_text())):
        path, anchor = link.parts()
        target = (page.parent / path) if path else page
        where = f"{page}:{link.line}: [{link.text}]({link.target})"
        if not target.exists():
            faults.append(f"{where}: no file {target}")
        elif anchor is not None and target.suffix != ".md":
            faults.append(f"{where}: an anchor on {target}, which has no headings")
        elif anchor is not None and anchor not in anchors(target.read_text()):
            faults.append(f"{where}: no heading of anchor #{anchor} in {target}")
    return faults
