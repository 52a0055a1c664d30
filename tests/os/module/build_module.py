#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Builds the services test module out of tree (build_module.py OUTPUT-DIR) against the headers
of the kernel the operating-system tests boot: the sources are copied into OUTPUT-DIR, which
kbuild then fills, so the source tree stays clean. Exit 0 when services_test.ko was built, 1
when the build failed, 77 (CTest's skip code) when the headers are not installed."""

import shutil
import subprocess
import sys
from pathlib import Path

from tests.os.guest.kernel import HeadersMissing, headers_dir
from tools.qemu.entry import SKIP

SOURCES = ["Kbuild", "services_test.c"]
MODULE = "services_test.ko"


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__)
        return 1
    try:
        headers = headers_dir()
    except HeadersMissing as missing:
        print(f"SKIP: {missing}")
        return SKIP
    output = Path(sys.argv[1]).resolve()
    output.mkdir(parents=True, exist_ok=True)
    for source in SOURCES:
        shutil.copyfile(Path(__file__).with_name(source), output / source)
    done = subprocess.run(["make", "-C", str(headers), f"M={output}", "modules"])
    if done.returncode != 0 or not (output / MODULE).is_file():
        print(f"FAIL: the module did not build against {headers}")
        return 1
    print(f"built {output / MODULE} against {headers}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
