# SPDX-License-Identifier: BSD-2-Clause-Patent
"""What a tool or a test needs of this machine and does not find on it."""


class Unavailable(Exception):
    """A program, a file or a download that this machine does not have; the message says
    which, and the Debian package that brings it where there is one. A test that meets it
    skips, saying why."""
