# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The driver loaded by the boot manager from a Driver#### option, after the test platform's
window driver (Driver0000): the shell then starts as on any platform, its countdown runs on
the driver's Metronome, and startup.nsh runs the conformance application."""

from tests.firmware.scenarios.conformance import check_application, run_application
from tests.harness.scenario import Context
from tools.qemu.counting_timer import CountingTimer
from tools.qemu.machine import fresh_vars
from tools.qemu.ovmf import ShellScript

ADD_WINDOW = (rf"bcfg driver add 0 fs0:\{CountingTimer.WINDOW_DRIVER} "
              '"Chipset window (test platform)"')
ADD_DRIVER = r'bcfg driver add 1 fs0:\ChipsetRuntimeDxe.efi "Chipset runtime driver"'
# The countdown's last second, which only a Stall that returns reaches.
COUNTDOWN_END = "Press ESC in 1 seconds"


def loads_driver_option(context: Context) -> None:
    # The first boot only records the options, in a variable store the second boot shares.
    vars_file = fresh_vars(context.log_dir / "vars.fd")
    script = ShellScript()
    script.run(ADD_WINDOW)
    script.run(ADD_DRIVER)
    drivers = script.run("bcfg driver dump")
    result = context.boot("add-options", vars_file=vars_file).run(script)
    context.check_ended(result, "finished")
    listed = result.output_of(drivers) or ""
    context.check("Driver0000" in listed and "Driver0001" in listed,
                  f"bcfg did not add Driver0000 and Driver0001: {listed!r}")

    # No `load`: the application finds the driver only if the boot manager loaded it, and the
    # shell reaches startup.nsh only through its countdown.
    script = ShellScript()
    step = run_application(script)
    result = context.boot("boot", vars_file=vars_file, with_conformance=True,
                          window_in_shell=False).run(script, skip_countdown=False)
    context.check_ended(result, "finished")
    context.check(COUNTDOWN_END in result.console,
                  f"the shell's countdown did not run to its end: {result.describe()}")
    check_application(context, result, result.output_of(step) or "")


SCENARIOS = {"boot_manager.loads_driver_option": loads_driver_option}
