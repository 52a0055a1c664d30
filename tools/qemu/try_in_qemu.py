#!/usr/bin/env python3
"""Boots OVMF in QEMU with the driver (and any extra files) on fs0:, loads the driver from
startup.nsh and leaves you at the UEFI Shell prompt. Used by try-in-qemu.sh."""

import argparse
import contextlib
import subprocess
import sys
import tempfile
from pathlib import Path

from tools.qemu.counting_timer import add_platform_arguments, platform_from, running_counter
from tools.qemu.machine import FirmwareMissing, fresh_vars, qemu_command, require_firmware

GREETING = """\
Booting OVMF with {image} on fs0: (about 10 s to the shell; press a key to skip its 5 s
countdown). startup.nsh {loads}, runs the -c commands, and leaves you at Shell>.
  Leave: Ctrl-A then X (QEMU's console escape). Any reset also ends QEMU (-no-reboot).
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

PLAIN = """\
  QEMU's machine as it is: nothing counts in the window, so once the driver is loaded the
  firmware's Stall waits on a Metronome that never ticks, and anything that stalls hangs:
  the shell's `stall` and the console's serial input. Pass the commands with -c, or start
  with --no-load and type `load fs0:\\{image_name}` as the last thing you type."""

RTC_VARIABLE_GUID = "9D0DA369-540B-46F8-85A0-2B5F2C301E15"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("image", type=Path, help="ChipsetRuntimeDxe.efi")
    parser.add_argument("extra", type=Path, nargs="*", help="more files to put on fs0:")
    parser.add_argument("--no-load", action="store_true",
                        help="do not load the driver from startup.nsh")
    parser.add_argument("--plain-machine", action="store_true",
                        help="QEMU's machine without the counting timer")
    parser.add_argument("-c", dest="commands", action="append", default=[],
                        metavar="COMMAND", help="a shell command to run after the load")
    parser.add_argument("--vars", type=Path,
                        help="keep the variable store in this file (created if missing)")
    parser.add_argument("--post-log", type=Path, default=Path("try-in-qemu.post.bin"),
                        help="where the POST codes go (default: ./try-in-qemu.post.bin)")
    add_platform_arguments(parser)
    args = parser.parse_intermixed_args()
    try:
        require_firmware()
        timer = None if args.plain_machine else platform_from(args)
    except (FirmwareMissing, FileNotFoundError) as missing:
        sys.exit(f"try-in-qemu: {missing}")
    if timer is None and not args.plain_machine:
        sys.exit("try-in-qemu: give --counter and --window-driver, or --plain-machine")

    post_log = args.post_log.resolve()
    with (tempfile.TemporaryDirectory(prefix="try-in-qemu-") as temp,
          contextlib.ExitStack() as stack):
        fs = Path(temp) / "fs"
        fs.mkdir()
        sources = [args.image, *args.extra] + ([timer.window_driver] if timer else [])
        for source in sources:
            (fs / source.name).write_bytes(source.read_bytes())
        platform = [f"load fs0:\\{timer.window_driver.name}"] if timer else []
        load = [] if args.no_load else [f"load fs0:\\{args.image.name}"]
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
        loads = "loads the window driver and the driver" if timer else "loads the driver"
        if args.no_load:
            loads = "loads the window driver" if timer else "loads nothing"
        machine = COUNTING if timer else PLAIN.format(image_name=args.image.name)
        print(GREETING.format(image=args.image, loads=loads, machine=machine,
                              rtc_guid=RTC_VARIABLE_GUID, post_log=post_log), flush=True)
        return subprocess.run(qemu_command(fs, vars_file, post_log, timer_file)).returncode


if __name__ == "__main__":
    sys.exit(main())
