# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The platform's own drivers told of the shell's reset: OVMF's NVMe and TPM drivers act at a
reset only through the Reset Notification protocol, by shutting the controller down and by
sending TPM2_Shutdown, which QEMU's trace shows. Over the platform's flash the driver provides
the protocol in place of OVMF's reset driver; over OVMF as Debian ships it, the same boots are
the comparison that shows the trace when OVMF's own reset driver runs the notifications."""

from tests.firmware.scenarios.flash import flash_boot
from tests.harness.hook_lists import ResetCode
from tests.harness.scenario import Context, Scenario
from tools.qemu.flash_images import PLATFORM
from tools.qemu.ovmf import Boot, Result, ShellScript
from tools.qemu.platform_devices import TPM2_SHUTDOWN_CLEAR, Trace, platform_devices

# The shell's command for each reset type (EfiResetCold, EfiResetWarm), and the type, whose
# low byte the driver's ResetSystem writes as its POST code where the board lists
# ResetPostCodeHook.
RESETS = {"cold": ("reset", 0), "warm": ("reset -w", 1)}


def check_notified(context: Context, trace: Trace, result: Result, blame: str) -> None:
    """One shutdown of each device, the TPM's the last command it was sent."""
    where = f"{trace.describe()}; {result.describe()}{blame}"
    context.check(trace.count("nvme_start") >= 1,
                  f"the firmware's NVMe driver never started the controller: {where}")
    context.check(trace.count("nvme_shutdown") == 1,
                  f"the NVMe controller was not shut down once at the reset: {where}")
    commands = trace.tpm_commands()
    context.check(trace.tpm_shutdowns() == 1 and commands[-1:] == [TPM2_SHUTDOWN_CLEAR],
                  f"TPM2_Shutdown was not sent once, as the TPM's last command: {where}")


def notify_case(command: str, reset_type: int, over_flash: bool) -> Scenario:
    def scenario(context: Context) -> None:
        script = ShellScript()
        script.run(command)
        with platform_devices(context.log_dir, context.name) as devices:
            boot: Boot = (flash_boot(context, PLATFORM, qemu_args=devices.qemu_args)
                          if over_flash else
                          context.boot(counting_timer=False, qemu_args=devices.qemu_args))
            result = boot.run(script)
        trace = devices.trace()
        print(f"trace: {trace.describe()}")
        context.check_ended(result, "exited")
        if over_flash:
            expected = context.hooks.post_codes((ResetCode(reset_type),))
            context.check(result.post_codes == expected,
                          f"POST codes {result.post_codes.hex(' ') or 'none'}, expected "
                          f"{expected.hex(' ') or 'none'}: the reset did not reach the driver; "
                          f"{result.describe()}")
        check_notified(context, trace, result, "" if over_flash else
                       " (OVMF's own reset driver: the scenario's assumptions are wrong)")
    return scenario


SCENARIOS = {
    **{f"flash.reset_notify.{kind}": notify_case(command, reset_type, True)
       for kind, (command, reset_type) in RESETS.items()},
    **{f"reset_notify.debian_ovmf.{kind}": notify_case(command, reset_type, False)
       for kind, (command, reset_type) in RESETS.items()},
}
