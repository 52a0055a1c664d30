#!/usr/bin/env python3
"""The release's integration text: each page whole, its headings one level down but those in
code; a link to another page taken goes to its section, one to the rest of the tree becomes
its text, links to the page itself and out of the tree stay; a file that is no page, or a page
given twice, is refused."""

import unittest

from tools.release import integration_text

ONE = """\
# One

Text of one, see [Two](two.md), [its part](two.md#inside-two) and [below](#inside-one).

## Inside one

    ## an indented line of code

```text
## a line of fenced code
```

[A board](boards.md#a-board), ![a picture](picture.png), `[in code](boards.md)` and
[the web](https://example.org/two.md).
"""
TWO = """\
# Two

## Inside two
Text of two.
"""
WRITTEN = """\
# The release

## One

Text of one, see [Two](#two), [its part](#inside-two) and [below](#inside-one).

### Inside one

    ## an indented line of code

```text
## a line of fenced code
```

"A board", "a picture", `[in code](boards.md)` and
[the web](https://example.org/two.md).

## Two

### Inside two
Text of two.
"""


class IntegrationTextTest(unittest.TestCase):
    def test_pages_become_sections_with_their_links_for_the_release(self) -> None:
        written = integration_text.integration_text(
            "The release", [("one.md", ONE), ("two.md", TWO)])
        self.assertEqual(written, WRITTEN)

    def test_pages_come_in_the_order_given(self) -> None:
        written = integration_text.integration_text("T", [("two.md", TWO), ("one.md", ONE)])
        self.assertLess(written.index("## Two"), written.index("## One"))

    def test_what_is_no_page_is_refused(self) -> None:
        cases = [("no title", [("one.md", "## One\n")], "one.md: not a page"),
                 ("two titles", [("one.md", ONE + "# Again\n")], "one.md: not a page"),
                 ("empty", [("one.md", "")], "one.md: not a page"),
                 ("twice", [("one.md", ONE), ("one.md", ONE)], "a page given twice")]
        for what, pages, error in cases:
            with self.subTest(what), self.assertRaisesRegex(integration_text.PageError, error):
                integration_text.integration_text("T", pages)


if __name__ == "__main__":
    unittest.main()
