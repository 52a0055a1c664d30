# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The driver in the platform's flash, dispatched by the DXE core from its firmware file (the
images come from flash_images.py)."""

import re
from typing import Any

from tests.firmware.scenarios.conformance import check_application, finished
from tests.firmware.scenarios.shell_time import DATE, shell_date
from tests.harness.hook_lists import ResetCode
from tests.harness.scenario import Context
from tools.qemu.flash_images import PLATFORM, UNDISPATCHED
from tools.qemu.ovmf import COUNTDOWN_PROMPT, Boot, Result, ShellScript

DISPATCHED = "info: driver dispatched from a firmware volume"
DH_METRONOME = "dh -p 26BACCB2-6F42-11D4-BCE7-0080C73C8881"
DH_IMAGES = "dh -p 5B1B31A1-9562-11D2-8E3F-00A0C969723B"
# dh names each loaded image by its firmware file's user-interface section.
LOADED_IMAGE = re.compile(r"LoadedImage\((\w+)\)")
HANDLE = re.compile(r"^\s*[0-9A-F]+: ", re.M)
OVMF_PROVIDERS = {"Metronome", "ResetSystemRuntimeDxe", "PcRtc"}
OURS = {"ChipsetRuntimeDxe", "ChipsetWindow"}
# The POST codes of the driver's ResetSystem for a cold reset: the reset type's, where the
# board lists ResetPostCodeHook.
COLD_RESET_POST_CODES = (ResetCode(0),)
STALL_MICROSECONDS = 1_000_000
# A clock the driver must repair at load: the date fails (before 1998) and becomes the board's
# repair date.
CORRUPT_CLOCK = "1997-06-01T10:20:30"


def flash_boot(context: Context, flash: str, **options: Any) -> Boot:
    return context.boot(code=context.flash_image(flash), window_in_shell=False, **options)


def names_and_providers(result: Result, images: int, metronomes: int) -> tuple[set[str], int]:
    names = set(LOADED_IMAGE.findall(result.output_of(images) or ""))
    return names, len(HANDLE.findall(result.output_of(metronomes) or ""))


def shell_with_only_our_providers(context: Context) -> None:
    # The window driver in the flash moves the timer's BAR after PCI enumeration, so the
    # shell's countdown, the first Stall of the boot, runs on the driver's Metronome.
    script = ShellScript()
    images, metronomes = script.run(DH_IMAGES), script.run(DH_METRONOME)
    stall = script.run(f"stall {STALL_MICROSECONDS}")
    date = script.run("date")
    script.run("reset")
    result = flash_boot(context, PLATFORM, qemu_args=["-rtc", f"base={CORRUPT_CLOCK}"]).run(
        script, skip_countdown=False)
    context.check_ended(result, "exited")
    context.check(COUNTDOWN_PROMPT in result.console, f"no countdown; {result.describe()}")
    names, providers = names_and_providers(result, images, metronomes)
    context.check(OURS <= names and not names & OVMF_PROVIDERS, f"loaded images: {sorted(names)}")
    context.check(providers == 1, f"Metronome providers: {result.output_of(metronomes)!r}")
    took = result.between_marks(stall, stall + 1)
    if took:
        print(f"stall {STALL_MICROSECONDS} us: {took[0]:.3f}-{took[1]:.3f} s of host time")
    context.check(took and took[1] >= STALL_MICROSECONDS / 1e6,
                  f"stall {STALL_MICROSECONDS} took {took} s of host time")
    shown = DATE.search(result.output_of(date) or "")
    context.check(shown and shown.group(0) == shell_date(context.board.repair.date),
                  f"the clock started at {CORRUPT_CLOCK} reads {result.output_of(date)!r}, "
                  f"expected the board's repair date {context.board.repair.date}")
    context.check(result.post_codes == context.hooks.post_codes(COLD_RESET_POST_CODES),
                  f"the driver's ResetSystem did not answer: {result.describe()}")


def conformance_with_driver_dispatched(context: Context) -> None:
    # QEMU's -kernel hands the application to the boot manager, which starts it before the
    # shell: nothing loads the driver but the DXE core.
    boot = flash_boot(context, PLATFORM, qemu_args=["-kernel", str(context.conformance)])
    result = boot.run(None, stop_when=finished, skip_countdown=False)
    context.check_ended(result, "stopped")
    context.check(DISPATCHED in result.console,
                  f"the application did not find the driver dispatched from the volume; "
                  f"{result.describe()}")
    check_application(context, result, result.console)


def undispatched_driver_leaves_ovmf_providers(context: Context) -> None:
    # Under a dependency nothing satisfies the core never starts the driver: OVMF's own
    # drivers give the shell its countdown, the clock and the reset (which writes no POST
    # code, where the driver's ResetSystem would write 0x00).
    script = ShellScript()
    images, metronomes = script.run(DH_IMAGES), script.run(DH_METRONOME)
    date = script.run("date")
    script.run("reset")
    result = flash_boot(context, UNDISPATCHED, counting_timer=False).run(script)
    context.check_ended(result, "exited")
    context.check(result.post_codes == b"", f"the driver's ResetSystem answered: "
                  f"{result.describe()}")
    names, providers = names_and_providers(result, images, metronomes)
    context.check("ChipsetRuntimeDxe" not in names and OVMF_PROVIDERS <= names,
                  f"loaded images: {sorted(names)}")
    context.check(providers == 1, f"Metronome providers: {result.output_of(metronomes)!r}")
    context.check(DATE.search(result.output_of(date) or ""),
                  f"OVMF's clock gave no date: {result.output_of(date)!r}")


SCENARIOS = {
    "flash.shell_with_only_our_providers": shell_with_only_our_providers,
    "flash.conformance_with_driver_dispatched": conformance_with_driver_dispatched,
    "flash.undispatched_driver_leaves_ovmf_providers": undispatched_driver_leaves_ovmf_providers,
}
