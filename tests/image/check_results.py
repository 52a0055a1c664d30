"""How the image checks end: a line for each rule, ok or FAIL, the count of failures, and the
skip status when all held but a check that needs a tool not installed could not run."""

SKIP = 77


def report(results: list, missing: Exception = None) -> int:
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
