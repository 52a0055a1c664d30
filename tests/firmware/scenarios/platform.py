"""The driver in the platform's flash, dispatched by the DXE core from its firmware file (the
images come from platform_images.py)."""

import re

from harness.ovmf import ShellScript
from platform_images import PLATFORM, UNDISPATCHED
from scenarios.conformance import check_application, finished

DISPATCHED = "info: driver dispatched from a firmware volume"
DH_METRONOME = "dh -p 26BACCB2-6F42-11D4-BCE7-0080C73C8881"
DH_IMAGES = "dh -p 5B1B31A1-9562-11D2-8E3F-00A0C969723B"
# dh names each loaded image by its firmware file's user-interface section.
LOADED_IMAGE = re.compile(r"LoadedImage\((\w+)\)")
HANDLE = re.compile(r"^\s*[0-9A-F]+: ", re.M)
DATE = re.compile(r"^\d\d/\d\d/\d{4}$", re.M)
OVMF_PROVIDER_IMAGES = {"Metronome", "ResetSystemRuntimeDxe", "PcRtc"}


def platform_boot(context, flash, **options):
    return context.boot(code=context.platform_dir / flash, **options)


def conformance_with_driver_dispatched(context):
    # QEMU's -kernel hands the application to the boot manager, which starts it before the
    # shell: nothing loads the driver but the DXE core, and nothing waits on a Stall.
    result = platform_boot(context, PLATFORM, qemu_args=["-kernel", str(context.conformance)]) \
        .run(None, stop_when=finished, skip_countdown=False)
    context.check_ended(result, "stopped")
    context.check(DISPATCHED in result.console,
                  f"the application did not find the driver dispatched from the volume; "
                  f"{result.describe()}")
    check_application(context, result, result.console)


def undispatched_driver_leaves_ovmf_providers(context):
    # Under a dependency nothing satisfies the core never starts the driver: OVMF's own
    # drivers give the shell its countdown, the clock and the reset (which writes no POST
    # code, where the driver's ResetSystem would write 0x00).
    script = ShellScript()
    metronomes, images, date = script.run(DH_METRONOME), script.run(DH_IMAGES), script.run("date")
    script.run("reset")
    result = platform_boot(context, UNDISPATCHED).run(script)
    context.check_ended(result, "exited")
    context.check(result.post_codes == b"", f"the driver's ResetSystem answered: "
                  f"{result.describe()}")
    names = set(LOADED_IMAGE.findall(result.output_of(images) or ""))
    context.check("ChipsetRuntimeDxe" not in names and OVMF_PROVIDER_IMAGES <= names,
                  f"loaded images: {sorted(names)}")
    context.check(len(HANDLE.findall(result.output_of(metronomes) or "")) == 1,
                  f"Metronome providers: {result.output_of(metronomes)!r}")
    context.check(DATE.search(result.output_of(date) or ""),
                  f"OVMF's clock gave no date: {result.output_of(date)!r}")


SCENARIOS = {
    "platform.conformance_with_driver_dispatched": conformance_with_driver_dispatched,
    "platform.undispatched_driver_leaves_ovmf_providers":
        undispatched_driver_leaves_ovmf_providers,
}
