# SPDX-License-Identifier: BSD-2-Clause-Patent
"""How the image checks end: a line for each rule, ok or FAIL, the count of failures, and the
skip status when all held but a check that needs a tool not installed could not run."""

from typing import Callable, Optional

from tools.firmware_volume.uefiextract import UefiExtractMissing
from tools.qemu.entry import SKIP

Results = list[tuple[bool, str]]


def report(results: Results, missing: Optional[Exception] = None) -> int:
    """Prints the (ok, what) results; the exit status: 1 on a failure, SKIP when `missing`
    says why a check could not run, else 0."""
    for ok, what in results:
        print(("ok   " if ok else "FAIL ") + what)
    failed = sum(not ok for ok, _ in results)
    print(f"{failed} failed")
    if failed:
        return 1
    if missing:
        print(f"SKIP: the independent check: {missing}")
        return SKIP
    return 0


def run_independent_check(check: Callable[[], Results]) -> tuple[Results, Optional[Exception]]:
    """The results of a check by UEFIExtract, and why it could not run when the tool is
    missing. A complaint of the tool about what it read is a failure."""
    try:
        return check(), None
    except UefiExtractMissing as missing:
        return [], missing
    except ValueError as complaint:
        return [(False, str(complaint))], None
