#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Boots Linux from the UEFI Shell over the driver and checks that the operating system's calls
reach the driver's runtime services after ExitBootServices and SetVirtualAddressMap: the
kernel's own reset, and every time and reset service called by our test module, judged by
what the module printed, by the POST codes at port 0x80, by how QEMU ends and by the kernel's
health. The baseline scenario runs the module over the firmware's own services instead. The
os.flash_* scenarios boot the kernel straight from QEMU's -kernel on the platform's flash
image, where the DXE core dispatched the driver, and also judge the memory attributes of the
driver's image and the clock check at load; the one with the platform's NVMe disk and TPM
starts the kernel from the flash's shell instead and also judges that the kernel's reset runs
no reset notification (reset_notify.py). os.resets_in_place runs one such machine
through several boots that reset in place (in_place/boots.py). One scenario per run
(run_os_scenario.py NAME --board BOARD_JSON --image FILE --attributes FILE --module FILE
--flash-dir DIR --log-dir DIR), or the list (run_os_scenario.py --list). Exit 0 when every
check held, 1 when one failed, 77 (CTest's skip code) when QEMU, OVMF, busybox-static, the
kernel package, the module (the kernel's headers) or, for the platform's devices, swtpm is not
to be had."""

import argparse
import contextlib
import dataclasses
import re
import sys
import tempfile
from collections.abc import Callable
from pathlib import Path

from tests.firmware.scenarios.load import check_loaded, script_loading_driver
from tests.harness.hook_lists import ResetCode
from tests.harness.scenario import Context, listed, run_scenario, scenario_parser
from tests.os import reset_notify
from tests.os.guest.initramfs import CALLS, FINAL, MODULE, STEPS, require_busybox, write_initramfs
from tests.os.guest.kernel import BOOT_SECONDS, KERNEL_ARGUMENTS, Kernel, fetch_kernel, headers_dir
from tests.os.guest.steps import steps_file
from tests.os.health import unhealthy_lines
from tests.os.in_place import boots as in_place
from tests.os.memory_attributes import find_image_base, judge, table
from tests.os.services import log
from tests.os.services.cases import RESET_ENDS, RESET_RETURNS, TIME_CASES, Case, judge_cases
from tools.board.board_json import Board
from tools.qemu import ovmf
from tools.qemu.flash_images import PLATFORM
from tools.qemu.platform_devices import platform_devices, require_swtpm
from tools.qemu.post_codes import (POST_CODE_CAPSULE_SLEEP_READY, POST_CODE_CAPSULE_WARM_RESET,
                                   POST_CODE_POWER_OFF)

# The driver's own POST codes, as the parts of a run's codes.
POWER_OFF = bytes([POST_CODE_POWER_OFF])
CAPSULE_WARM_RESET = bytes([POST_CODE_CAPSULE_WARM_RESET])
CAPSULE_SLEEP_READY = bytes([POST_CODE_CAPSULE_SLEEP_READY])

ATTRIBUTES = "RuntimeAttributes.efi"
CORRECTED = "runtime-attributes: image at "
REBOOTING = "os-test: rebooting"
CAPSULE_CREATED = "os-test: CapsuleUpdateData = 07 00 00 00 01"

KERNEL = rf"fs0:\vmlinuz.efi initrd=\initrd.img {KERNEL_ARGUMENTS}"

# On the machine with the counting timer, the chipset window is a PCI device's BAR that the
# window driver moved to the board's window base, outside the root bridge's windows that ACPI
# describes; Linux would move it back and leave the window's addresses unbacked. With
# pci=nocrs it keeps the BAR where it is, as a chipset keeps its fixed window.
KEEP_WINDOW = "pci=nocrs"

# A kernel that faults in a runtime service hangs; these end the run early.
KERNEL_FAULTS = ["Oops:", "Kernel panic"]

# After the last POST code of a dead loop, how long QEMU must keep running to show that the
# driver is spinning rather than resetting (a reset makes QEMU exit within milliseconds).
DEAD_LOOP_SECONDS = 3


@dataclasses.dataclass(frozen=True)
class Scenario:
    arguments: str       # kernel arguments
    post_codes: tuple[bytes | ResetCode, ...]  # all that port 0x80 receives
    ending: str          # how QEMU ends (ovmf.Result.ended)
    guest_lines: tuple[str, ...] = ()
    calls: tuple[Case, ...] = ()  # cases of the services test module, made before efivarfs
    #                               is mounted
    final: tuple[Case, ...] = ()  # the module's last cases, after the guest's variable steps
    driver: bool = True  # False: the firmware's own services, without the driver (baseline)
    steps: tuple[str, ...] = ()  # the guest's own steps (guest/steps.py), after the variables
    devices: bool = False  # the platform's NVMe disk and TPM, and QEMU's trace of them

    @property
    def uses_module(self) -> bool:
        return bool(self.calls or self.final)


SCENARIOS = {
    "os.reboot_cold": Scenario("reboot=efi", (ResetCode(0),), "exited", (REBOOTING,)),
    "os.reboot_warm": Scenario("reboot=efi,warm", (ResetCode(1),), "exited", (REBOOTING,)),
    # The warm reset with a capsule pending ends in the sleep entry and its dead loop, in the
    # capsule test.
    "os.reboot_warm_with_capsule_pending":
        Scenario("reboot=efi,warm os_test=capsule",
                 (ResetCode(1, ended_by_capsule_test=True), CAPSULE_WARM_RESET), "stopped",
                 (CAPSULE_CREATED, REBOOTING)),
    # Every time service and a ResetSystem of an undefined type (which returns); then, with a
    # capsule pending, the platform-specific reset with a GUID one byte off the board's, which
    # is a warm reset and so prepares the S3 sleep and returns (0x03 0x75), and with the
    # board's GUID, the board's own sequence, which resets the machine (0x03). The cold and
    # warm resets are the calls the kernel's own reboot makes above (no reset data), so the
    # module does not repeat them.
    "os.services": Scenario("os_test=capsule",
                            (ResetCode(7), ResetCode(3), CAPSULE_SLEEP_READY, ResetCode(3)),
                            "exited", (CAPSULE_CREATED,),
                            calls=(*TIME_CASES, RESET_RETURNS["reset_type_7"]),
                            final=(RESET_RETURNS["capsule_other_guid"],
                                   RESET_ENDS["capsule_board_guid"])),
    # Sleep through the chipset's PM1 registers does not exist in QEMU: the driver writes the
    # shutdown's POST code and spins.
    "os.reset_shutdown": Scenario("", (ResetCode(2), POWER_OFF), "stopped",
                                  final=(RESET_ENDS["shutdown"],)),
    # With a capsule pending, both courses use the chipset window through its converted
    # address: the platform-specific reset without the GUID prepares the S3 sleep and returns
    # (0x03 0x75), the shutdown then clears the power statuses and switches off in the capsule
    # test (0x05, after the shutdown's 0x02 only where ResetPostCodeHook comes first) and
    # spins, as QEMU has no sleep states through the chipset's PM1 registers.
    "os.capsule_platform_specific_then_shutdown":
        Scenario("os_test=capsule",
                 (ResetCode(3), CAPSULE_SLEEP_READY, ResetCode(2, ended_by_capsule_test=True),
                  POWER_OFF),
                 "stopped", (CAPSULE_CREATED,),
                 final=(RESET_RETURNS["capsule_platform_specific"],
                        RESET_ENDS["capsule_shutdown"])),
    # The firmware's own services: the same calls, judged on what UEFI requires of every
    # firmware; where its answers differ from the driver's, the run lists them.
    "os.baseline_firmware_services": Scenario("", (), "exited",
                                              calls=(*TIME_CASES,
                                                     RESET_RETURNS["reset_type_7"]),
                                              final=(RESET_ENDS["cold"],), driver=False),
}


# The kernel's reboots again, with the driver in the platform's flash: no shell, no `load` and
# no correction of the memory attributes table, which the firmware builds for the driver
# itself. They boot QEMU's plain machine: the kernel makes no Stall before its reset.
FLASH_SCENARIOS = {name.replace("os.", "os.flash_"): SCENARIOS[name]
                   for name in ("os.reboot_cold", "os.reboot_warm",
                                "os.reboot_warm_with_capsule_pending")}
# The kernel's reboot with the platform's NVMe disk and TPM, whose firmware drivers registered
# reset notifications at boot: after ExitBootServices, ResetSystem must run none of them.
FLASH_SCENARIOS["os.flash_reboot_with_platform_devices"] = Scenario(
    "reboot=efi", (ResetCode(0),), "exited", (REBOOTING,), steps=reset_notify.GUEST_STEPS,
    devices=True)

EVERY_SCENARIO = {**SCENARIOS, **FLASH_SCENARIOS}

# Each flash boot starts with a clock the driver must repair at load: a date before 1998
# fails, so it becomes the board's repair date with the time of day kept. The kernel reads the
# clock later.
CORRUPT_CLOCK = "1997-06-01T10:20:30"
REPAIRED_TIME_OF_DAY = 10 * 3600 + 20 * 60 + 30
KERNEL_CLOCK = re.compile(r"rtc_cmos \S+: setting system clock to (\d{4}-\d\d-\d\d)T"
                          r"(\d\d):(\d\d):(\d\d)")
# The guest's memory as a host file, where the driver's loaded image is looked up.
GUEST_MEMORY = "256M"


def calls_file(cases: tuple[Case, ...], board: Board) -> bytes:
    return ",".join(call for case in cases for call in case.calls_on(board)).encode()


def guest_files(scenario: Scenario, module: Path, board: Board) -> dict[str, bytes]:
    """What the initial RAM file system carries beside busybox for the scenario."""
    extra = {}
    if scenario.uses_module:
        extra[MODULE] = module.read_bytes()
    for name, cases in ((CALLS, scenario.calls), (FINAL, scenario.final)):
        if cases:
            extra[name] = calls_file(cases, board)
    if scenario.steps:
        extra[STEPS] = steps_file(scenario.steps)
    return extra


def settled_for(post_codes: bytes) -> Callable[[str, bytes], bool]:
    def settled(console: str, codes: bytes) -> bool:
        return (0 < len(post_codes) <= len(codes) or
                any(f in console for f in KERNEL_FAULTS))
    return settled


def run(context: Context, attributes_app: Path, kernel: Kernel, module: Path,
        scenario: Scenario) -> None:
    post_codes = context.hooks.post_codes(scenario.post_codes)
    with tempfile.TemporaryDirectory(prefix="os-initrd-") as temp:
        initrd = write_initramfs(Path(temp) / "initrd.img", kernel.efivarfs,
                                 guest_files(scenario, module, context.board))
        files = {"vmlinuz.efi": kernel.image, "initrd.img": initrd}
        if scenario.driver:
            files.update({"ChipsetRuntimeDxe.efi": context.image, ATTRIBUTES: attributes_app})
            script, load = script_loading_driver()
            correct = script.run(rf"fs0:\{ATTRIBUTES}")
        else:
            script = ovmf.ShellScript()
        # Without --counter and --window-driver, QEMU's machine as it is, without the window.
        window_argument = KEEP_WINDOW if context.timer else ""
        script.run(" ".join(filter(None, [KERNEL, window_argument, scenario.arguments])))
        result = ovmf.Boot(context.name, context.log_dir, files=files, timeout=BOOT_SECONDS,
                           timer=context.timer).run(script, stop_when=settled_for(post_codes),
                                                    linger=DEAD_LOOP_SECONDS)

    if context.timer:
        context.check_window(result)
    if scenario.driver:
        check_loaded(context, result, load)
        context.check(CORRECTED in (result.output_of(correct) or ""),
                      f"the memory attributes table was not corrected: "
                      f"{result.output_of(correct)!r}")
    check_guest(context, result, scenario, post_codes)


def run_from_flash(context: Context, kernel: Kernel, module: Path, scenario: Scenario) -> None:
    post_codes = context.hooks.post_codes(scenario.post_codes)
    with (tempfile.TemporaryDirectory(prefix="os-flash-") as temp,
          tempfile.NamedTemporaryFile(prefix="os-flash-ram-", dir="/dev/shm") as memory,
          platform_devices(context.log_dir, context.name) if scenario.devices
          else contextlib.nullcontext() as devices):
        initrd = write_initramfs(Path(temp) / "initrd.img", kernel.efivarfs,
                                 guest_files(scenario, module, context.board))
        machine = [
            "-rtc", f"base={CORRUPT_CLOCK}",
            "-object", f"memory-backend-file,id=ram,size={GUEST_MEMORY},"
                       f"mem-path={memory.name},share=on",
            "-machine", "memory-backend=ram",
        ]
        arguments = ["efi=debug", scenario.arguments]
        if devices:
            result = from_flash_shell(context, kernel, initrd, machine + devices.qemu_args,
                                      arguments, post_codes)
        else:
            machine += ["-kernel", str(kernel.image), "-initrd", str(initrd),
                        "-append", " ".join(filter(None, [KERNEL_ARGUMENTS, *arguments]))]
            result = ovmf.Boot(context.name, context.log_dir, code=context.flash_image(PLATFORM),
                               qemu_args=machine, timeout=BOOT_SECONDS).run(
                None, stop_when=settled_for(post_codes), linger=DEAD_LOOP_SECONDS,
                skip_countdown=False)
        base = find_image_base(Path(memory.name).read_bytes(), context.image.read_bytes())

    check_guest(context, result, scenario, post_codes)
    if devices:
        reset_notify.check_not_notified(context, result, devices.trace())
    clock = KERNEL_CLOCK.search(result.console)
    if clock is None:
        context.check(False, f"the kernel did not read the clock; {result.describe()}")
    else:
        date, hour, minute, second = clock.group(1), *map(int, clock.groups()[1:])
        late = hour * 3600 + minute * 60 + second - REPAIRED_TIME_OF_DAY
        repaired = context.board.repair.date.isoformat()
        context.check(date == repaired and 0 <= late <= BOOT_SECONDS,
                      f"the clock started at {CORRUPT_CLOCK} read {clock.group(0)!r}, "
                      f"expected {repaired} with the time of day kept")
    if base is None:
        context.check(False, "the driver's loaded code is not in the guest's memory at exactly "
                      "one page")
    else:
        entries = table(result.console)
        context.check(entries, f"the kernel printed no memory attributes table; "
                      f"{result.describe()}")
        for fault in judge(entries, base, context.image.read_bytes()):
            context.check(False, f"memory attributes of the image at {base:#x}: {fault}")


def from_flash_shell(context: Context, kernel: Kernel, initrd: Path, machine: list[str],
                     arguments: list[str], post_codes: bytes) -> ovmf.Result:
    """The kernel started from the shell of the platform's flash. On its way to the shell the
    boot manager connects every controller, the NVMe disk's too, which a -kernel boot leaves
    alone. The shell's countdown stalls on the driver's Metronome: the machine has the
    counting timer, whose window Linux keeps in place with pci=nocrs."""
    script = ovmf.ShellScript()
    script.run(" ".join(filter(None, [KERNEL, KEEP_WINDOW, *arguments])))
    return ovmf.Boot(context.name, context.log_dir,
                     files={"vmlinuz.efi": kernel.image, "initrd.img": initrd},
                     code=context.flash_image(PLATFORM), qemu_args=machine, timeout=BOOT_SECONDS,
                     timer=context.timer, window_in_shell=False).run(
        script, stop_when=settled_for(post_codes), linger=DEAD_LOOP_SECONDS)


def check_guest(context: Context, result: ovmf.Result, scenario: Scenario,
                post_codes: bytes) -> None:
    """What the guest printed and did: its lines, QEMU's end, the POST codes (`post_codes`,
    the scenario's as the board shows them), the kernel's health and the module's cases."""
    for line in scenario.guest_lines:
        context.check(line in result.console, f"the guest did not print {line!r}; "
                      f"{result.describe()}")
    context.check_ended(result, scenario.ending)
    context.check(result.post_codes == post_codes,
                  f"POST codes {result.post_codes.hex(' ') or 'none'}, expected "
                  f"{post_codes.hex(' ') or 'none'}; {result.describe()}")
    unhealthy = unhealthy_lines(result.console)
    context.check(not unhealthy, "the kernel's log shows a fault:\n  " + "\n  ".join(unhealthy))
    variables = log.variables(result.console)
    differences = []
    for label, cases in ((CALLS, scenario.calls), (FINAL, scenario.final)):
        differences += judge_cases(context, cases, log.call_results(result.console, label),
                                   variables, baseline=not scenario.driver)
    for difference in differences:
        print(f"DIFFERS from the driver: {difference}")


def prepared(args: argparse.Namespace) -> Callable[[Context], None]:
    """The scenario the options name, over what it needs of the machine, fetched: busybox, the
    kernel and, where it loads the module, the kernel's headers (Unavailable where one is not
    to be had)."""
    require_busybox()
    kernel = fetch_kernel()
    if args.scenario == in_place.NAME:
        headers_dir()
        return lambda context: in_place.scenario(context, kernel, args.module)
    scenario = EVERY_SCENARIO[args.scenario]
    if scenario.uses_module:
        headers_dir()
    if scenario.devices:
        require_swtpm()
        if args.counter is None or args.window_driver is None:
            raise SystemExit(f"{args.scenario} starts the kernel from the shell of the "
                             f"platform's flash, which stalls on the driver's Metronome: give "
                             f"--counter and --window-driver")
    if args.scenario in FLASH_SCENARIOS:
        return lambda context: run_from_flash(context, kernel, args.module, scenario)
    return lambda context: run(context, args.attributes, kernel, args.module, scenario)


def main() -> int:
    names = [*EVERY_SCENARIO, in_place.NAME]
    if listed(names):
        return 0
    parser = scenario_parser(names, __doc__)
    parser.add_argument("--attributes", required=True, type=Path, help=ATTRIBUTES)
    parser.add_argument("--module", required=True, type=Path,
                        help=f"{MODULE}, built by module/build_module.py")
    args = parser.parse_args()
    return run_scenario(args, lambda: prepared(args))


if __name__ == "__main__":
    sys.exit(main())
