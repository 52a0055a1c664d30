# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The kernel's health over a scenario: signs in its log that a runtime service faulted, that
the kernel turned the runtime services off, or that a call changed the interrupt flags."""

import re

SIGNS = [
    re.compile(r"\bOops\b"),
    re.compile(r"\bBUG: "),
    re.compile(r"general protection fault"),
    re.compile(r"Kernel panic"),
    re.compile(r"Page fault caused by firmware"),
    re.compile(r"EFI Runtime Services are disabled"),
    re.compile(r"efi_reset_system\(\) buggy"),
    # The kernel's wrapper around every runtime call compares the flags before and after
    # and warns (a WARNING with its trace) when they changed.
    re.compile(r"IRQ flags corrupted"),
    re.compile(r"WARNING: CPU: "),
]


def unhealthy_lines(console: str) -> list[str]:
    """Every console line that shows one of the signs, in order."""
    return [line for line in console.splitlines() if any(s.search(line) for s in SIGNS)]
