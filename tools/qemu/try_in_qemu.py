#!/usr/bin/env python3
"""Boots OVMF in QEMU with the driver (and any extra files) on fs0:, loads the driver from
startup.nsh and leaves you at the UEFI Shell prompt. Used by try-in-qemu.sh."""

import argparse
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "firmware"))
from harness import ovmf  # noqa: E402

GREETING = """\
Booting OVMF with {image} on fs0: (about 10 s to the shell; press a key to skip its 5 s
countdown). startup.nsh loads the driver, runs the -c commands, and leaves you at Shell>.
  Leave: Ctrl-A then X (QEMU's console escape). Any reset also ends QEMU (-no-reboot).
  Once the driver is loaded, the firmware's Stall waits on our Metronome, whose timer never
  moves in QEMU, so anything that stalls hangs: the shell's `stall`, and also the console's
  serial input, which stalls while it reads a key. So after the load the prompt takes no
  more keys; pass the commands to try with -c (date, time, "time 14:22:05 -tz 60",
  "dmpstore -guid {rtc_guid}", reset, "reset -w"), or start with --no-load and type
  `load fs0:\\{image_name}` as the last thing you type.
  POST codes written to port 0x80 go to {post_log}.
"""

RTC_VARIABLE_GUID = "9D0DA369-540B-46F8-85A0-2B5F2C301E15"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("image", type=Path, help="ChipsetRuntimeDxe.efi")
    parser.add_argument("extra", type=Path, nargs="*", help="more files to put on fs0:")
    parser.add_argument("--no-load", action="store_true",
                        help="do not load the driver from startup.nsh")
    parser.add_argument("-c", dest="commands", action="append", default=[],
                        metavar="COMMAND", help="a shell command to run after the load")
    parser.add_argument("--vars", type=Path,
                        help="keep the variable store in this file (created if missing)")
    parser.add_argument("--post-log", type=Path, default=Path("try-in-qemu.post.bin"),
                        help="where the POST codes go (default: ./try-in-qemu.post.bin)")
    args = parser.parse_intermixed_args()
    try:
        ovmf.require_firmware()
    except ovmf.FirmwareMissing as missing:
        sys.exit(f"try-in-qemu: {missing}")

    with tempfile.TemporaryDirectory(prefix="try-in-qemu-") as temp:
        fs = Path(temp) / "fs"
        fs.mkdir()
        for source in [args.image, *args.extra]:
            (fs / source.name).write_bytes(source.read_bytes())
        commands = ([] if args.no_load else [f"load fs0:\\{args.image.name}"]) + args.commands
        if commands:
            (fs / "startup.nsh").write_text("".join(c + "\r\n" for c in commands))
        vars_file = args.vars or Path(temp) / "vars.fd"
        if not vars_file.exists():
            ovmf.fresh_vars(vars_file)
        post_log = args.post_log.resolve()
        print(GREETING.format(image=args.image, image_name=args.image.name,
                              rtc_guid=RTC_VARIABLE_GUID, post_log=post_log), flush=True)
        return subprocess.run(ovmf.qemu_command(fs, vars_file, post_log)).returncode


if __name__ == "__main__":
    sys.exit(main())
