#!/usr/bin/env python3
"""Boots Linux from the UEFI Shell over the driver and checks, by the POST codes at port 0x80
and by how QEMU ends, that the operating system's resets reach the driver's ResetSystem after
ExitBootServices and SetVirtualAddressMap. One scenario per run (run_os_scenario.py NAME
--image FILE --attributes FILE --log-dir DIR), or the list (run_os_scenario.py --list).
Exit 0 when every check held, 1 when one failed, 77 (CTest's skip code) when QEMU, OVMF,
busybox-static or the kernel package is not to be had."""

import argparse
import sys
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True  # run by hand too, without leaving caches in the tree
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "firmware"))

from guest.initramfs import BusyboxMissing, require_busybox, write_initramfs  # noqa: E402
from guest.kernel import KernelUnavailable, fetch_kernel  # noqa: E402
from harness import ovmf  # noqa: E402
from harness.scenario import SKIP, Context  # noqa: E402
from scenarios.load import check_loaded, script_loading_driver  # noqa: E402

ATTRIBUTES = "RuntimeAttributes.efi"
CORRECTED = "runtime-attributes: image at "
REBOOTING = "os-test: rebooting"
CAPSULE_CREATED = "os-test: CapsuleUpdateData = 07 00 00 00 01"

# io_delay=none keeps the kernel's own port 0x80 delay writes out of the POST-code log.
KERNEL = r"fs0:\vmlinuz.efi initrd=\initrd.img console=ttyS0 io_delay=none"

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


def run(context, attributes_app, kernel, arguments, post_codes, ending, guest_lines):
    with tempfile.TemporaryDirectory(prefix="os-initrd-") as temp:
        initrd = write_initramfs(Path(temp) / "initrd.img", kernel.efivarfs)
        files = {"ChipsetRuntimeDxe.efi": context.image, ATTRIBUTES: attributes_app,
                 "vmlinuz.efi": kernel.image, "initrd.img": initrd}
        script, load = script_loading_driver()
        correct = script.run(rf"fs0:\{ATTRIBUTES}")
        script.run(f"{KERNEL} {arguments}")

        def settled(console, codes):
            return len(codes) >= len(post_codes) or any(f in console for f in KERNEL_FAULTS)

        result = ovmf.Boot(context.name, context.log_dir, files=files, timeout=BOOT_SECONDS,
                           timer=context.timer).run(script, stop_when=settled,
                                                    linger=DEAD_LOOP_SECONDS)

    check_loaded(context, result, load)
    context.check(CORRECTED in (result.output_of(correct) or ""),
                  f"the memory attributes table was not corrected: "
                  f"{result.output_of(correct)!r}")
    for line in guest_lines:
        context.check(line in result.console, f"the guest did not print {line!r}; "
                      f"{result.describe()}")
    context.check_ended(result, ending)
    context.check(result.post_codes == post_codes,
                  f"POST codes {result.post_codes.hex(' ') or 'none'}, expected "
                  f"{post_codes.hex(' ')}; {result.describe()}")


def main():
    if sys.argv[1:] == ["--list"]:
        print(";".join(sorted(SCENARIOS)))  # a CMake list, for registering the tests
        return 0
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--image", required=True, help="ChipsetRuntimeDxe.efi")
    parser.add_argument("--attributes", required=True, help=ATTRIBUTES)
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
    context = Context(args.scenario, args.image, None, args.log_dir, ovmf.platform_from(args))
    return context.verdict(
        lambda c: run(c, Path(args.attributes), kernel, *SCENARIOS[args.scenario]))


if __name__ == "__main__":
    sys.exit(main())
