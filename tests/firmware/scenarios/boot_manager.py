"""The driver loaded by the boot manager from a Driver#### option, before any application."""

from harness.ovmf import ShellScript, fresh_vars
from scenarios.conformance import check_application, finished

ADD_DRIVER = r'bcfg driver add 0 fs0:\ChipsetRuntimeDxe.efi "Chipset runtime driver"'
# The application boots first, straight from the boot manager: the shell would wait for its
# start-up countdown, which stalls on the driver's Metronome once the driver is loaded.
ADD_APPLICATION = r'bcfg boot add 0 fs0:\Conformance.efi "Conformance"'


def loads_driver_option(context):
    # The first boot only records the options, in a variable store the second boot shares.
    vars_file = fresh_vars(context.log_dir / "vars.fd")
    script = ShellScript()
    script.run(ADD_DRIVER)
    script.run(ADD_APPLICATION)
    drivers = script.run("bcfg driver dump")
    result = context.boot("add-options", vars_file=vars_file,
                          with_conformance=True).run(script)
    context.check_ended(result, "finished")
    context.check("Driver0000" in (result.output_of(drivers) or ""),
                  f"bcfg did not add Driver0000: {result.output_of(drivers)!r}")

    # No `load` and no shell: the application finds the driver only if the boot manager
    # loaded it.
    result = context.boot("boot", vars_file=vars_file, with_conformance=True).run(
        None, stop_when=finished, skip_countdown=False)
    context.check_ended(result, "stopped")
    check_application(context, result, result.console)


SCENARIOS = {"boot_manager.loads_driver_option": loads_driver_option}
