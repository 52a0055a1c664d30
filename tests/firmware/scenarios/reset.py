# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The shell's reset command over the driver's ResetSystem, seen through QEMU's exit and the
POST codes at port 0x80."""

from tests.firmware.scenarios.load import check_loaded, script_loading_driver
from tests.harness.hook_lists import ResetCode
from tests.harness.scenario import Context, Scenario
from tools.driver_variables import CAPSULE_VARIABLE_GUID, CAPSULE_VARIABLE_NAME
from tools.qemu.post_codes import POST_CODE_CAPSULE_WARM_RESET, POST_CODE_POWER_OFF

# The driver's own POST codes, as the parts of a run's codes.
POWER_OFF = bytes([POST_CODE_POWER_OFF])
CAPSULE_WARM_RESET = bytes([POST_CODE_CAPSULE_WARM_RESET])

CAPSULE_VARIABLE = f"setvar {CAPSULE_VARIABLE_NAME} -guid {CAPSULE_VARIABLE_GUID} -nv -bs -rt =01"

# After the last POST code of a dead loop, how long QEMU must keep running to show that the
# driver is spinning rather than resetting (a reset makes QEMU exit within milliseconds).
DEAD_LOOP_SECONDS = 3

# (name, commands before the reset, reset command, POST codes, how QEMU ends)
CASES: list[tuple[str, list[str], str, tuple[bytes | ResetCode, ...], str]] = [
    ("reset.cold", [], "reset", (ResetCode(0),), "exited"),
    ("reset.warm", [], "reset -w", (ResetCode(1),), "exited"),
    # Sleep through the chipset's PM1 registers does not exist in QEMU: the driver writes
    # the shutdown's POST code and spins.
    ("reset.shutdown", [], "reset -s", (ResetCode(2), POWER_OFF), "stopped"),
    # A pending capsule turns a warm reset into sleep type 5 in the capsule test.
    ("reset.warm_with_capsule_pending", [CAPSULE_VARIABLE], "reset -w",
     (ResetCode(1, ended_by_capsule_test=True), CAPSULE_WARM_RESET), "stopped"),
]


def reset_case(setup: list[str], command: str, parts: tuple[bytes | ResetCode, ...],
               ending: str) -> Scenario:
    def scenario(context: Context) -> None:
        post_codes = context.hooks.post_codes(parts)
        script, load = script_loading_driver()
        for line in setup:
            script.run(line)
        script.run(command)

        def shown(console: str, codes: bytes) -> bool:
            return len(codes) >= len(post_codes)

        # Without a POST code to wait for, the run lasts until QEMU ends, or is cut at its bound.
        result = context.boot().run(script, stop_when=shown if post_codes else None,
                                    linger=DEAD_LOOP_SECONDS)
        check_loaded(context, result, load)
        context.check_ended(result, ending)
        context.check(result.post_codes == post_codes,
                      f"POST codes {result.post_codes.hex(' ')}, expected "
                      f"{post_codes.hex(' ')}; {result.describe()}")
    return scenario


SCENARIOS = {name: reset_case(setup, command, parts, ending)
             for name, setup, command, parts, ending in CASES}
