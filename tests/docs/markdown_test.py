#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The Markdown reader the link check and the release use: anchors as GitHub makes them
(code and link text shown, punctuation gone, repeats numbered, headings in fenced code none),
links outside code, and a page's links judged against the files and headings beside it."""

import tempfile
import unittest
from pathlib import Path

from tools import markdown

PAGE = """\
# A page

## The `window.base` setting

## [Linked](other.md) and *stressed*: 1, 2 & 3!

## power_cut/

## Again
## Again

```text
## not a heading, [not a link](missing.md)
```

See [this](#again-1), ![a picture](picture.png), `[code](missing.md)` and
[the web](https://example.org/missing.md).
"""
OTHER = "# Other\n\n## Its part\n"


class AnchorsTest(unittest.TestCase):
    def test_anchors_as_github_names_them(self) -> None:
        self.assertEqual(markdown.anchors(PAGE), {
            "a-page", "the-windowbase-setting", "linked-and-stressed-1-2--3", "power_cut",
            "again", "again-1"})

    def test_links_outside_code(self) -> None:
        self.assertEqual([(link.line, link.text, link.target, link.image)
                          for link in markdown.links(PAGE)],
                         [(5, "Linked", "other.md", False), (16, "this", "#again-1", False),
                          (16, "a picture", "picture.png", True),
                          (17, "the web", "https://example.org/missing.md", False)])


class BrokenLinksTest(unittest.TestCase):
    def test_each_link_against_the_files_and_headings(self) -> None:
        cases = [("a page", "[o](other.md)", None),
                 ("its heading", "[o](other.md#its-part)", None),
                 ("the page's own heading", "# T\n\n[t](#t)", None),
                 ("a folder", "[d](sub)", None),
                 ("out of the tree", "[w](https://example.org/none.md#none)", None),
                 ("no file", "[n](none.md)", "no file"),
                 ("no picture", "![n](none.png)", "no file"),
                 ("no heading there", "[o](other.md#none)", "no heading of anchor #none"),
                 ("no heading here", "# T\n\n[t](#none)", "no heading of anchor #none"),
                 ("an anchor on a file", "[p](picture.png#top)", "has no headings"),
                 ("a heading's case", "[o](other.md#Its-part)", "no heading")]
        with tempfile.TemporaryDirectory() as temp:
            top = Path(temp)
            (top / "other.md").write_text(OTHER)
            (top / "picture.png").write_bytes(b"")
            (top / "sub").mkdir()
            for what, text, fault in cases:
                with self.subTest(what):
                    (top / "page.md").write_text(text + "\n")
                    faults = markdown.broken_links(top / "page.md")
                    if fault is None:
                        self.assertEqual(faults, [])
                    else:
                        self.assertEqual(len(faults), 1, faults)
                        self.assertIn(fault, faults[0])
                        self.assertIn("page.md:", faults[0])


if __name__ == "__main__":
    unittest.main()
