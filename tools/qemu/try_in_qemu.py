#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Boots OVMF in QEMU with the driver (and any extra files) on fs0:, loads the driver from
startup.nsh and leaves you at the UEFI Shell prompt; or, with --flash, boots the test
platform's flash image, whose DXE core dispatches the driver and the window driver from its
volume. Used by try-in-qemu.sh."""

import argparse
import contextlib
import subprocess
import sys
import tempfile
from pathlib import Path

from tools.driver_variables import RTC_VARIABLE_GUID
from tools.firmware_volume import flash
from tools.firmware_volume.ffs import FormatError, decode_file
from tools.qemu.counting_timer import add_platform_arguments, platform_from, running_counter
from tools.qemu.machine import (OVMF_CODE, FirmwareMissing, fresh_vars, qemu_command,
                                require_firmware)

GREETING = """\
Booting {firmware}; on fs0: {files}.
About 10 s to the shell; press a key to skip its 5 s countdown. startup.nsh {loads}, runs
the -c commands, and leaves you at Shell>.
  Leave: Ctrl-A then X (QEMU's console escape).
  Resets: `reset` (cold) and `reset -w` (warm) write the reset control port 0xCF9, which
  QEMU's machine has: QEMU exits (it runs with -no-reboot). `reset -s` (shutdown), and
  `reset -w` while a capsule update is pending (the variable CapsuleUpdateData exists),
  switch off (sleep state 5) through the chipset's ACPI PM1 control register, which QEMU's
  machine does not have: the driver writes its POST code and spins in its dead loop, as it
  does while a board switches off, and only Ctrl-A X ends QEMU.
{machine}
  Things to try: date, time, "time 14:22:05 -tz 60", "stall 2000000",
  "dmpstore -guid {rtc_guid}", memmap, reset, "reset -w".
  POST codes written to port 0x80 go to {post_log}.
"""

COUNTING = """\
  The chipset's PM timer (the window's +0x808) counts (a shared-memory device that
  ChipsetWindow.efi moves to the board's window base and declares as runtime MMIO, kept
  counting by pm-timer-counter on the host), so the driver's Metronome, and with it the
  firmware's Stall, work: type commands as usual."""

FLASH = """\
  The flash image holds the driver and the window driver as firmware files, and none of
  OVMF's reset, clock and metronome drivers: from the shell's countdown on, every Stall
  waits on the driver's Metronome, which spins on the PM timer at the window's +0x808.
  That timer counts (a shared-memory device that the window driver moves to the board's
  window base and declares as runtime MMIO, kept counting by pm-timer-counter on the
  host): type commands as usual."""

PLAIN = """\
  QEMU's machine as it is: nothing counts in the window, so once the driver is loaded the
  firmware's Stall waits on a Metronome that never ticks, and anything that stalls hangs:
  the shell's `stall` and the console's serial input. Pass the commands with -c, or start
  with --no-load and type `load fs0:\\{image_name}` as the last thing you type."""

GDB = """\
QEMU is halted at the machine's first instruction, its gdb stub on TCP port {port}: nothing
runs until gdb continues it. Attach from {folder}, which holds the release's files
(docs/debugging.md):
  gdb -x chipset-runtime.gdb -ex 'target remote :{port}' -ex chipset-runtime-entry
which stops in DriverEntryPoint before the driver's entry runs; or, for the shell's load,
  gdb -x chipset-runtime.gdb -ex 'target remote :{port}' -ex continue
and once `load` has printed the address, Ctrl-C and `chipset-runtime-symbols ADDRESS`.
"""


def parsed_arguments() -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("image", type=Path, help="ChipsetRuntimeDxe.efi")
    parser.add_argument("extra", type=Path, nargs="*", help="more files to put on fs0:")
    parser.add_argument("--no-load", action="store_true",
                        help="do not load the driver from startup.nsh")
    parser.add_argument("--plain-machine", action="store_true",
                        help="QEMU's machine without the counting timer")
    parser.add_argument("--flash", type=Path, metavar="FD",
                        help="boot this flash image instead of OVMF's: the test platform's, "
                             "with the driver and the window driver in its DXE volume")
    parser.add_argument("--window-file", type=Path, metavar="FFS",
                        help="with --flash: ChipsetWindow.ffs, whose file the image must hold")
    parser.add_argument("--gdb", type=int, metavar="PORT",
                        help="start halted, with QEMU's gdb stub on this TCP port, until gdb "
                             "continues the machine")
    parser.add_argument("-c", dest="commands", action="append", default=[],
                        metavar="COMMAND", help="a shell command to run after the load")
    parser.add_argument("--vars", type=Path,
                        help="keep the variable store in this file (created if missing)")
    parser.add_argument("--post-log", type=Path, default=Path("try-in-qemu.post.bin"),
                        help="where the POST codes go (default: ./try-in-qemu.post.bin)")
    add_platform_arguments(parser)
    args = parser.parse_intermixed_args()
    if args.flash and (args.plain_machine or args.no_load):
        parser.error("--flash boots the driver from the flash image, on the machine with the "
                     "counting timer: --plain-machine and --no-load do not go with it")
    return args


def check_flash_image(image: Path, window_file: Path | None) -> None:
    """The image can be read, and holds the window driver's firmware file: without it nothing
    counts in the window, and the boot hangs in the shell's countdown, its first Stall."""
    try:
        names = {entry.name for entry in flash.walk(image.read_bytes())}
    except (OSError, FormatError) as error:
        sys.exit(f"try-in-qemu: {image}: not a flash image to boot: {error}")
    if window_file is None:
        return
    window, _ = decode_file(window_file.read_bytes(), 0)
    if window.name not in names:
        sys.exit(f"try-in-qemu: {image} holds no window driver (the firmware file "
                 f"{window.name} of {window_file.name}): nothing would count in the window, "
                 f"and the boot would hang in the shell's countdown, its first Stall. Insert "
                 f"{window_file.name} too (docs/integrating.md).")


def main() -> int:
    args = parsed_arguments()
    try:
        require_firmware()
        timer = None if args.plain_machine else platform_from(args)
    except (FirmwareMissing, FileNotFoundError) as missing:
        sys.exit(f"try-in-qemu: {missing}")
    if timer is None and not args.plain_machine:
        sys.exit("try-in-qemu: give --counter and --window-driver, or --plain-machine")
    if args.flash:
        check_flash_image(args.flash, args.window_file)

    post_log = args.post_log.resolve()
    with (tempfile.TemporaryDirectory(prefix="try-in-qemu-") as temp,
          contextlib.ExitStack() as stack):
        fs = Path(temp) / "fs"
        fs.mkdir()
        # From a flash image the DXE core has dispatched both drivers before the shell.
        loaded = [] if args.flash else [args.image, *([timer.window_driver] if timer else [])]
        for source in [*loaded, *args.extra]:
            (fs / source.name).write_bytes(source.read_bytes())
        platform = [f"load fs0:\\{timer.window_driver.name}"] if timer and not args.flash else []
        load = [] if args.no_load or args.flash else [f"load fs0:\\{args.image.name}"]
        commands = platform + load + args.commands
        if commands:
            (fs / "startup.nsh").write_text("".join(c + "\r\n" for c in commands))
        vars_file = args.vars or Path(temp) / "vars.fd"
        if not vars_file.exists():
            fresh_vars(vars_file)
        timer_file = None
        if timer:
            timer_file = stack.enter_context(
                running_counter(timer, post_log.parent, "try-in-qemu"))
        print(greeting(args, timer is not None, post_log), flush=True)
        stub = ["-S", "-gdb", f"tcp::{args.gdb}"] if args.gdb else []
        qemu = subprocess.run(qemu_command(fs, vars_file, post_log, timer_file,
                                           code=args.flash or OVMF_CODE, extra=stub))
    return qemu.returncode


def greeting(args: argparse.Namespace, counting: bool, post_log: Path) -> str:
    if args.flash:
        firmware, on_fs = f"the flash image {args.flash}", args.extra
        loads, machine = "loads nothing", FLASH
    else:
        firmware, on_fs = "OVMF", [args.image, *args.extra]
        if args.no_load:
            loads = "loads the window driver" if counting else "loads nothing"
        else:
            loads = "loads the window driver and the driver" if counting else "loads the driver"
        machine = COUNTING if counting else PLAIN.format(image_name=args.image.name)
    text = GREETING.format(firmware=firmware, files=", ".join(map(str, on_fs)) or "nothing",
                           loads=loads, machine=machine, rtc_guid=RTC_VARIABLE_GUID,
                           post_log=post_log)
    return text + (GDB.format(port=args.gdb, folder=args.image.parent) if args.gdb else "")


if __name__ == "__main__":
    sys.exit(main())
