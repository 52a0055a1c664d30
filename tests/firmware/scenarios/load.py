# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The shell loads the driver and its entry point returns success."""

import re

from tests.harness.scenario import Context
from tools.qemu.ovmf import Result, ShellScript

# The number is where the image was loaded, its ImageBase.
LOADED = re.compile(r"Image 'FS0:\\ChipsetRuntimeDxe\.efi' loaded at ([0-9A-F]+) - Success")


def script_loading_driver() -> tuple[ShellScript, int]:
    """A script whose first step loads the driver; returns it and that step."""
    script = ShellScript()
    return script, script.run(r"load fs0:\ChipsetRuntimeDxe.efi")


def check_loaded(context: Context, result: Result, step: int) -> bool:
    output = result.output_of(step) or ""
    return context.check(LOADED.search(output),
                         f"the shell did not report the driver loaded: {output!r}; "
                         f"{result.describe()}")


def loaded_from_shell(context: Context) -> None:
    script, load = script_loading_driver()
    result = context.boot().run(script)
    context.check_ended(result, "finished")
    check_loaded(context, result, load)


SCENARIOS = {"load.from_shell": loaded_from_shell}
