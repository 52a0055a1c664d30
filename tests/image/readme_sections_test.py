#!/usr/bin/env python3
"""The README section writer: a section runs from its heading to the next one of its level or
above, subsections with it, headings in code left alone; sections come in the order asked; a
section that is missing, or there twice, is refused."""

import unittest

from tools.release import readme_sections

MARKDOWN = """\
# Project

Introduction.

## One

Text of one.

### Inside one

Text inside one.

## Two

    ## an indented line of code

```text
## a line of fenced code
```

Text of two.
# Appendix

Not in two.

## Three
Text of three.
"""
ONE = "## One\n\nText of one.\n\n### Inside one\n\nText inside one.\n"
TWO = ("## Two\n\n    ## an indented line of code\n\n```text\n## a line of fenced code\n```\n\n"
       "Text of two.\n")
THREE = "## Three\nText of three.\n"


class ReadmeSectionsTest(unittest.TestCase):
    def test_sections_in_the_order_asked(self):
        cases = [(["One"], ONE), (["Two"], TWO), (["Three"], THREE),
                 (["Three", "One"], THREE + "\n" + ONE)]
        for titles, text in cases:
            with self.subTest(titles):
                self.assertEqual(readme_sections.sections(MARKDOWN, titles), text)

    def test_missing_and_twice_given_sections_are_refused(self):
        cases = [("missing", MARKDOWN, ["One", "Four", "Five"], "no section 'Four', 'Five'"),
                 ("a subsection is no section", MARKDOWN, ["Inside one"], "no section"),
                 ("twice", MARKDOWN + "## One\nAgain.\n", ["One"], "two sections 'One'")]
        for what, markdown, titles, error in cases:
            with self.subTest(what), self.assertRaisesRegex(readme_sections.SectionError, error):
                readme_sections.sections(markdown, titles)


if __name__ == "__main__":
    unittest.main()
