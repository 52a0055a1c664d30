#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""tools/qemu/try-in-qemu.sh --flash as a user runs it, its commands given with -c instead of
typed: it builds the test platform's flash image itself and boots it on the machine with the
counting timer. The shell's countdown (the boot's first Stall) and `stall` return on the
driver's Metronome, the next command runs, and `reset` ends QEMU through the driver's
ResetSystem, which writes the cold reset's POST code where the board lists ResetPostCodeHook
(OVMF's own writes none).

    try_in_qemu_flash.py --script try-in-qemu.sh --build-dir DIR --host-build-dir DIR
                         --board BOARD_JSON --log-dir DIR

Exit 0 when every check held, 1 when one failed, 77 (CTest's skip code) when QEMU or OVMF is
not installed."""

import argparse
import os
import re
import signal
import subprocess
import sys
from pathlib import Path

from tests.harness import hook_lists
from tests.harness.hook_lists import ResetCode
from tools.qemu.entry import skip_unless_available
from tools.qemu.ovmf import COUNTDOWN_PROMPT, plain_text

STALL = "stall 1000000"
RETURNED = "try-in-qemu: the stall returned"
COLD_RESET_POST_CODES = (ResetCode(0),)
# A bound on the whole run, the image's build included: a boot that hangs in a Stall would
# otherwise never end.
BOUND_SECONDS = 300


def run(args: argparse.Namespace) -> list[str]:
    """Runs the script and returns what went wrong."""
    args.log_dir.mkdir(parents=True, exist_ok=True)
    console_log = args.log_dir / "try_in_qemu_flash.console.log"
    post_log = args.log_dir / "try_in_qemu_flash.post.bin"
    post_log.unlink(missing_ok=True)
    command = [str(args.script), "--flash", "-c", STALL, "-c", f"echo {RETURNED}", "-c", "reset",
               "--post-log", str(post_log)]
    environment = dict(os.environ, BUILD_DIR=str(args.build_dir),
                       HOST_BUILD_DIR=str(args.host_build_dir))
    with open(console_log, "wb") as out:
        # No key is ever sent: the countdown runs to its end. The script's processes (QEMU,
        # the timer's host program) share a session of their own, ended together at the bound.
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=out,
                                   stderr=subprocess.STDOUT, env=environment,
                                   start_new_session=True)
        try:
            status = process.wait(timeout=BOUND_SECONDS)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            status = None
    console = plain_text(console_log.read_bytes().decode("utf-8", "replace"))
    post_codes = post_log.read_bytes() if post_log.exists() else b""
    where = f"console in {console_log}"
    checks = [
        (status == 0, f"try-in-qemu.sh ended with {status} (None: killed at the bound)"),
        ("the flash image" in console and "ChipsetPlatform.fd" in console,
         "the greeting does not name the built flash image"),
        ("load fs0:" not in console, "startup.nsh loaded a driver from fs0:"),
        (COUNTDOWN_PROMPT in console, "the shell's countdown never showed"),
        (re.search(rf"^{re.escape(RETURNED)}$", console, re.M), f"`{STALL}` did not return"),
        (post_codes == hook_lists.load(args.board).post_codes(COLD_RESET_POST_CODES),
         f"POST codes {post_codes.hex(' ') or 'none'}: the driver's ResetSystem did not answer"),
    ]
    return [f"{message}; {where}" for held, message in checks if not held]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--script", required=True, type=Path, help="try-in-qemu.sh")
    parser.add_argument("--build-dir", required=True, type=Path,
                        help="the image's build tree (BUILD_DIR)")
    parser.add_argument("--host-build-dir", required=True, type=Path,
                        help="the host build with pm-timer-counter (HOST_BUILD_DIR)")
    parser.add_argument("--board", required=True, type=Path, metavar="BOARD_JSON",
                        help="the board.json of the build, whose reset list shows the POST codes")
    parser.add_argument("--log-dir", required=True, type=Path)
    args = parser.parse_args()

    def verdict(_: None) -> int:
        failures = run(args)
        for failure in failures:
            print(f"FAIL: {failure}")
        print(f"try-in-qemu --flash: {'failed' if failures else 'passed'}")
        return 1 if failures else 0
    return skip_unless_available(lambda: None, verdict)


if __name__ == "__main__":
    sys.exit(main())
