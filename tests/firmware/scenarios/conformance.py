# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Our conformance application, run from the shell after the driver is loaded."""

import re

from tests.firmware.scenarios.load import check_loaded, script_loading_driver
from tests.harness.hook_lists import ResetCode
from tests.harness.scenario import Context
from tools.qemu.ovmf import Result, ShellScript

SUMMARY = re.compile(r"^(\d+) passed, (\d+) failed$", re.M)
# ResetSystem with type 7 returns, with the low byte of the type as its POST code where the
# board lists ResetPostCodeHook. The application calls it twice in its Reset Notification cases
# (two registered, then one) and once in its reset cases.
RESET_TYPE_7_CALLS = 3
POST_CODES = (ResetCode(7),) * RESET_TYPE_7_CALLS


def run_application(script: ShellScript) -> int:
    return script.run(r"fs0:\Conformance.efi")


def finished(console: str, post_codes: bytes) -> bool:
    """For Boot.run's stop_when: the application has printed its summary."""
    return SUMMARY.search(console) is not None


def check_application(context: Context, result: Result, output: str,
                      resets: tuple[ResetCode, ...] = POST_CODES) -> None:
    """The application's verdicts and the POST codes of its `resets`."""
    # The figures of the Metronome's accuracy benchmark go into the test's log.
    for figure in re.findall(r"^BENCH .*$", output, re.M):
        print(figure)
    for failure in re.findall(r"^FAIL .*(?:\n  .*)*", output, re.M):
        context.check(False, failure)
    summary = SUMMARY.search(output)
    if summary is None:
        context.check(False, f"no closing summary line: {result.describe()}")
    else:
        context.check(int(summary.group(1)) > 0 and summary.group(2) == "0",
                      f"conformance: {summary.group(0)}")
    expected = context.hooks.post_codes(resets)
    context.check(result.post_codes == expected,
                  f"POST codes {result.post_codes.hex(' ') or 'none'}, expected "
                  f"{expected.hex(' ') or 'none'}")


def after_shell_load(context: Context) -> None:
    script, load = script_loading_driver()
    step = run_application(script)
    result = context.boot(with_conformance=True).run(script)
    context.check_ended(result, "finished")
    check_loaded(context, result, load)
    check_application(context, result, result.output_of(step) or "")


SCENARIOS = {"conformance.after_shell_load": after_shell_load}
