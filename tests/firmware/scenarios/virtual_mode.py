# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The driver's window pointer at the switch to virtual addresses: our VirtualMode.efi takes
the firmware into virtual mode as an operating system's loader does and reports, by a POST
code, whether the driver converted the pointer. On the machine whose platform declares the
window as runtime MMIO it is converted; on QEMU's plain machine, whose firmware never
declares the window, the conversion fails and the pointer stays physical."""

from tests.firmware.scenarios.load import check_loaded, script_loading_driver
from tests.harness.scenario import Context, Scenario, given

VIRTUAL_MODE = "VirtualMode.efi"

# name: (on the machine with the counting timer and its window, POST code)
CASES = {
    "virtual_mode.window_pointer_converted": (True, b"V"),
    "virtual_mode.window_pointer_stays_physical_on_a_plain_machine": (False, b"P"),
}


def switch_case(counting_timer: bool, post_codes: bytes) -> Scenario:
    def scenario(context: Context) -> None:
        script, load = script_loading_driver()
        script.run(rf"fs0:\{VIRTUAL_MODE}")
        boot = context.boot(counting_timer=counting_timer)
        boot.files[VIRTUAL_MODE] = given(context.virtual_mode, "--virtual-mode")
        result = boot.run(script)
        check_loaded(context, result, load)
        # The application resets the machine once it has written its verdict.
        context.check_ended(result, "exited")
        context.check(result.post_codes == post_codes,
                      f"POST codes {result.post_codes.hex(' ') or 'none'}, expected "
                      f"{post_codes.hex(' ')} ('V' converted, 'P' physical, '?' neither, "
                      f"'E' the switch failed); {result.describe()}")
    return scenario


SCENARIOS = {name: switch_case(*case) for name, case in CASES.items()}
