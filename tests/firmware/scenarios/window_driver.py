# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The test platform's window driver where it cannot do its work, on a machine without the
shared-memory device or with one whose BAR cannot take the window: it must say why and fail
its entry, so that such a run is told why the timer will not count instead of hanging later."""

from typing import Any

from tests.harness.scenario import Context, Scenario, given
from tools.qemu.counting_timer import CountingTimer
from tools.qemu.ovmf import ShellScript

# name: (on the machine with the device, its size, what the driver says, the shell's verdict)
CASES = {
    "window_driver.says_why_without_the_device":
        (False, None, "no shared-memory PCI device 1AF4:1110", "Not Found"),
    # A 1 KiB BAR ends before the timer at offset 0x808.
    "window_driver.says_why_when_the_bar_is_too_small":
        (True, "1K", "BAR2 spans 0x400 bytes: not movable", "Unsupported"),
}


def refusal_case(with_device: bool, device_size: str | None, says: str,
                 status: str) -> Scenario:
    def scenario(context: Context) -> None:
        script = ShellScript()
        load = script.run(rf"load fs0:\{CountingTimer.WINDOW_DRIVER}")
        options: dict[str, Any] = ({"window_in_shell": False, "device_size": device_size}
                                   if with_device else {})
        boot = context.boot(counting_timer=with_device, **options)
        timer = given(context.timer, "--counter and --window-driver")
        boot.files[CountingTimer.WINDOW_DRIVER] = timer.window_driver
        result = boot.run(script)
        context.check_ended(result, "finished")
        output = result.output_of(load) or ""
        context.check(says in (result.window_line() or ""),
                      f"the window driver did not say {says!r}: {output!r}")
        failed = f"Image 'FS0:\\{CountingTimer.WINDOW_DRIVER}' error in StartImage: {status}"
        context.check(failed in output, f"the window driver's entry did not fail: {output!r}")
    return scenario


SCENARIOS = {name: refusal_case(*case) for name, case in CASES.items()}
