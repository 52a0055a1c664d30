"""The test platform's window driver where it cannot do its work: on QEMU's plain machine
there is no shared-memory device to move, and the driver must say so and fail its entry,
so that such a run is told why the timer will not count instead of hanging later."""

from harness.ovmf import CountingTimer, ShellScript

MISSING = "chipset-window: no shared-memory PCI device 1AF4:1110"
# The shell's report of an entry point that returned EFI_NOT_FOUND.
LOAD_FAILED = f"Image 'FS0:\\{CountingTimer.WINDOW_DRIVER}' error in StartImage: Not Found"


def says_why_without_the_device(context):
    script = ShellScript()
    load = script.run(rf"load fs0:\{CountingTimer.WINDOW_DRIVER}")
    boot = context.boot(counting_timer=False)
    boot.files[CountingTimer.WINDOW_DRIVER] = context.timer.window_driver
    result = boot.run(script)
    context.check_ended(result, "finished")
    output = result.output_of(load) or ""
    context.check(MISSING in output, f"the window driver did not say why: {output!r}")
    context.check(LOAD_FAILED in output, f"the window driver's entry did not fail: {output!r}")


SCENARIOS = {"window_driver.says_why_without_the_device": says_why_without_the_device}
