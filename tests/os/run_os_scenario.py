#!/usr/bin/env python3
"""Boots Linux over the driver and checks, by the POST codes at port 0x80 and by how QEMU
ends, that the operating system's resets reach the driver's ResetSystem after
ExitBootServices and SetVirtualAddressMap: from the UEFI Shell after it loaded the driver, or
(os.flash_*) straight from QEMU's -kernel on the platform's flash image, where the DXE
core dispatched the driver. One scenario per run (run_os_scenario.py NAME --image FILE
--attributes FILE --flash-dir DIR --log-dir DIR), or the list (run_os_scenario.py --list).
Exit 0 when every check held, 1 when one failed, 77 (CTest's skip code) when QEMU, OVMF,
busybox-static or the kernel package is not to be had."""

import argparse
import re
import sys
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True  # run by hand too, without leaving caches in the tree
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "firmware"))

from guest.initramfs import BusyboxMissing, require_busybox, write_initramfs  # noqa: E402
from guest.kernel import KernelUnavailable, fetch_kernel  # noqa: E402
from harness import ovmf  # noqa: E402
from harness.scenario import SKIP, Context  # noqa: E402
from memory_attributes import find_image_base, judge, table  # noqa: E402
from flash_images import PLATFORM  # noqa: E402
from scenarios.load import check_loaded, script_loading_driver  # noqa: E402

ATTRIBUTES = "RuntimeAttributes.efi"
CORRECTED = "runtime-attributes: image at "
REBOOTING = "os-test: rebooting"
CAPSULE_CREATED = "os-test: CapsuleUpdateData = 07 00 00 00 01"

# io_delay=none keeps the kernel's own port 0x80 delay writes out of the POST-code log.
KERNEL_ARGUMENTS = "console=ttyS0 io_delay=none"
KERNEL = rf"fs0:\vmlinuz.efi initrd=\initrd.img {KERNEL_ARGUMENTS}"

# A kernel that faults in a runtime service hangs; these end the run early.
KERNEL_FAULTS = ["Oops:", "Kernel panic"]

# After the last POST code of a dead loop, how long QEMU must keep running to show that the
# driver is spinning rather than resetting (a reset makes QEMU exit within milliseconds).
DEAD_LOOP_SECONDS = 3

# A boot takes 12-18 s under software emulation alone and about 55 s with eight runs on two
# cores; the bound allows for a slower, busier machine than that.
BOOT_SECONDS = 240

# name: (kernel arguments, POST codes, how QEMU ends, console lines the guest must print)
SCENARIOS = {
    "os.reboot_cold": ("reboot=efi", b"\x00", "exited", [REBOOTING]),
    "os.reboot_warm": ("reboot=efi,warm", b"\x01", "exited", [REBOOTING]),
    # The warm reset with a capsule pending ends in the sleep entry and its dead loop, before
    # the reset-type POST code is written.
    "os.reboot_warm_with_capsule_pending":
        ("reboot=efi,warm os_test=capsule", b"\x53", "stopped", [CAPSULE_CREATED, REBOOTING]),
}
# The same, with the driver in the platform's flash: no shell and no correction of the memory
# attributes table, which the firmware now builds for the driver itself.
FLASH_SCENARIOS = {name.replace("os.", "os.flash_"): scenario
                      for name, scenario in SCENARIOS.items()}

# Each platform boot starts with a clock the driver must repair at load: a date before 1998
# fails, so it becomes 2022-01-01 with the time of day kept. The kernel reads the clock later.
CORRUPT_CLOCK = "1997-06-01T10:20:30"
REPAIRED_DATE = "2022-01-01"
REPAIRED_TIME_OF_DAY = 10 * 3600 + 20 * 60 + 30
KERNEL_CLOCK = re.compile(r"rtc_cmos \S+: setting system clock to (\d{4}-\d\d-\d\d)T"
                          r"(\d\d):(\d\d):(\d\d)")
# The guest's memory as a host file, where the driver's loaded image is looked up.
GUEST_MEMORY = "256M"


def run(context, attributes_app, kernel, arguments, post_codes, ending, guest_lines):
    with tempfile.TemporaryDirectory(prefix="os-initrd-") as temp:
        initrd = write_initramfs(Path(temp) / "initrd.img", kernel.efivarfs)
        files = {"ChipsetRuntimeDxe.efi": context.image, ATTRIBUTES: attributes_app,
                 "vmlinuz.efi": kernel.image, "initrd.img": initrd}
        script, load = script_loading_driver()
        correct = script.run(rf"fs0:\{ATTRIBUTES}")
        script.run(f"{KERNEL} {arguments}")

        result = ovmf.Boot(context.name, context.log_dir, files=files, timeout=BOOT_SECONDS,
                           timer=context.timer).run(script, stop_when=_settled(post_codes),
                                                    linger=DEAD_LOOP_SECONDS)

    check_loaded(context, result, load)
    context.check(CORRECTED in (result.output_of(correct) or ""),
                  f"the memory attributes table was not corrected: "
                  f"{result.output_of(correct)!r}")
    check_guest(context, result, post_codes, ending, guest_lines)


def run_from_flash(context, kernel, arguments, post_codes, ending, guest_lines):
    with tempfile.TemporaryDirectory(prefix="os-flash-") as temp, \
            tempfile.NamedTemporaryFile(prefix="os-flash-ram-", dir="/dev/shm") as memory:
        initrd = write_initramfs(Path(temp) / "initrd.img", kernel.efivarfs)
        qemu_args = [
            "-kernel", str(kernel.image), "-initrd", str(initrd),
            "-append", f"{KERNEL_ARGUMENTS} efi=debug {arguments}",
            "-rtc", f"base={CORRUPT_CLOCK}",
            "-object", f"memory-backend-file,id=ram,size={GUEST_MEMORY},"
                       f"mem-path={memory.name},share=on",
            "-machine", "memory-backend=ram",
        ]
        result = ovmf.Boot(context.name, context.log_dir, code=context.flash_dir / PLATFORM,
                           qemu_args=qemu_args, timeout=BOOT_SECONDS).run(
            None, stop_when=_settled(post_codes), linger=DEAD_LOOP_SECONDS,
            skip_countdown=False)
        base = find_image_base(Path(memory.name).read_bytes(), context.image.read_bytes())

    check_guest(context, result, post_codes, ending, guest_lines)
    clock = KERNEL_CLOCK.search(result.console)
    if context.check(clock, f"the kernel did not read the clock; {result.describe()}"):
        date, hour, minute, second = clock.group(1), *map(int, clock.groups()[1:])
        late = hour * 3600 + minute * 60 + second - REPAIRED_TIME_OF_DAY
        context.check(date == REPAIRED_DATE and 0 <= late <= BOOT_SECONDS,
                      f"the clock started at {CORRUPT_CLOCK} read {clock.group(0)!r}")
    if context.check(base is not None, "the driver's loaded code is not in the guest's memory "
                     "at exactly one page"):
        entries = table(result.console)
        context.check(entries, f"the kernel printed no memory attributes table; "
                      f"{result.describe()}")
        for fault in judge(entries, base, context.image.read_bytes()):
            context.check(False, f"memory attributes of the image at {base:#x}: {fault}")


def _settled(post_codes):
    def settled(console, codes):
        return len(codes) >= len(post_codes) or any(f in console for f in KERNEL_FAULTS)
    return settled


def check_guest(context, result, post_codes, ending, guest_lines):
    for line in guest_lines:
        context.check(line in result.console, f"the guest did not print {line!r}; "
                      f"{result.describe()}")
    context.check_ended(result, ending)
    context.check(result.post_codes == post_codes,
                  f"POST codes {result.post_codes.hex(' ') or 'none'}, expected "
                  f"{post_codes.hex(' ')}; {result.describe()}")


def main():
    if sys.argv[1:] == ["--list"]:
        # a CMake list, for registering the tests
        print(";".join(sorted([*SCENARIOS, *FLASH_SCENARIOS])))
        return 0
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("scenario", choices=sorted([*SCENARIOS, *FLASH_SCENARIOS]))
    parser.add_argument("--image", required=True, help="ChipsetRuntimeDxe.efi")
    parser.add_argument("--attributes", required=True, help=ATTRIBUTES)
    parser.add_argument("--flash-dir", type=Path,
                        help="the flash images written by tests/firmware/flash_images.py")
    parser.add_argument("--log-dir", required=True)
    ovmf.add_platform_arguments(parser)
    args = parser.parse_args()

    try:
        ovmf.require_firmware()
        require_busybox()
        kernel = fetch_kernel()
    except (ovmf.FirmwareMissing, BusyboxMissing, KernelUnavailable) as missing:
        print(f"SKIP: {missing}")
        return SKIP
    context = Context(args.scenario, args.image, None, args.log_dir, ovmf.platform_from(args),
                      args.flash_dir)
    if args.scenario in FLASH_SCENARIOS:
        return context.verdict(lambda c: run_from_flash(
            c, kernel, *FLASH_SCENARIOS[args.scenario]))
    return context.verdict(
        lambda c: run(c, Path(args.attributes), kernel, *SCENARIOS[args.scenario]))


if __name__ == "__main__":
    sys.exit(main())
