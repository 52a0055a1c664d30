# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The driver debugged in OVMF with gdb over QEMU's gdb stub and the image's symbol file, as
docs/debugging.md tells: the shell loads the driver and prints where; gdb attaches, loads the
symbols at that address and breaks in GetTime, where the shell's `time` stops; from the entry of a
function that GetTime calls, the backtrace names both, with their files and lines in the
sources. From the flash: the machine starts halted, the release's gdb script stops it in the
driver's entry point as the DXE core is about to run it, and it boots on to the shell."""

import re
import tempfile
from collections.abc import Callable
from pathlib import Path

from tests.firmware.scenarios.load import LOADED, check_loaded, script_loading_driver
from tests.harness.scenario import Context, given
from tools.qemu.ovmf import Result, ShellScript
from tools.pe_image import image_base
from tools.qemu import gdb
from tools.qemu.flash_images import PLATFORM
from tools.qemu.machine import MEMORY_MIB

ROOT = Path(__file__).resolve().parents[3]
# The tree as the symbol file names it (cmake/symbol_file.cmake), which gdb is told is ROOT.
SYMBOL_FILE_ROOT = "/ChipsetRuntimeDxe"
TIME_SERVICES = "rtc/rtc_time_services.cpp"
DRIVER_ENTRY = "driver/driver_entry.cpp"
# The release's gdb script, which the image build puts beside the symbol file.
GDB_SCRIPT = "chipset-runtime.gdb"
BOOTED = "booted on to the shell"
CMOS_CLOCK = "rtc/cmos_clock.cpp"
# A function of another file that GetTime calls: it is never inlined into GetTime, so GetTime
# is the frame above it.
CALLEE = "RtcYear"

# The shell reads the clock a second apart until gdb stops it there, READINGS times at the most:
# gdb has about that many seconds to attach once the load address is printed.
READINGS = 120
PAUSE_MICROSECONDS = 1_000_000

# The shell's record of the driver's loaded-image protocol, down to where it was loaded.
DH_IMAGES = "dh -p LoadedImage -v"
IMAGE_BASE = re.compile(r"FilePath\.+: \\ChipsetRuntimeDxe\.efi\n(?:.*\n)*?\s*ImageBase\.+: "
                        r"([0-9A-F]+)")
# What gdb prints where it stops at a breakpoint (the function, its source file and line, then
# that line of the source), and a frame of a backtrace.
STOPPED = re.compile(r"^Breakpoint 1, (\w+) \(.*\) at (\S+):(\d+)\n\d+\t(.*)$", re.M)
FRAME = re.compile(r"^#(\d+) +(?:0x[0-9a-f]+ in )?(\w+) \(.*\) at (\S+):(\d+)$", re.M)


def source(file: str) -> list[str]:
    """The lines of a source file of the tree."""
    return (ROOT / file).read_text().splitlines()


def definition(file: str, function: str) -> tuple[int, int]:
    """The first and last line of a function's definition in a source file of the tree: from
    the line at the left margin that names it to its closing brace."""
    lines = source(file)
    first = next(number for number, line in enumerate(lines, 1)
                 if re.match(rf"\w.*\b{function}\(", line) and not line.endswith(";"))
    last = next(number for number, line in enumerate(lines, 1) if number > first and line == "}")
    return first, last


def call_line(file: str, caller: str, callee: str) -> int:
    """The line of the caller's definition that calls the callee."""
    first, last = definition(file, caller)
    lines = source(file)
    return next(number for number in range(first + 1, last) if f"{callee}(" in lines[number - 1])


def commands(symbol_file: Path) -> gdb.Commands:
    """gdb's commands once the shell has printed where it loaded the driver."""
    linked_at = image_base(symbol_file.read_bytes())

    def once_loaded(console: str) -> list[str] | None:
        loaded = LOADED.search(console)
        if loaded is None:
            return None
        return [f"set substitute-path {SYMBOL_FILE_ROOT} {ROOT}",
                f"add-symbol-file {symbol_file} -o 0x{loaded.group(1)}-{linked_at:#x}",
                "hbreak GetTime", "continue", "delete",
                f"hbreak *{CALLEE}", "continue", "backtrace 2", "detach"]
    return once_loaded


def in_lines(place: tuple[str, int], file: str, lines: tuple[int, int]) -> bool:
    """Whether a place gdb printed, (file, line), lies in the lines of a file of the tree."""
    return place[0].endswith("/" + file) and lines[0] <= place[1] <= lines[1]


def breaks_in_get_time(context: Context) -> None:
    script, load = script_loading_driver()
    images = script.run(DH_IMAGES)
    script.run(f"for %n run (1 {READINGS})")
    script.run("time")
    script.run(f"stall {PAUSE_MICROSECONDS}")
    script.run("endfor")
    with tempfile.TemporaryDirectory(prefix="gdb-stub-") as temp:
        socket = Path(temp) / "socket"
        with gdb.Session(socket, context.log_dir, context.name,
                         commands(given(context.symbol_file, "--symbol-file"))) as session:
            boot = context.boot(qemu_args=gdb.stub_arguments(socket))
            result = boot.run(script, stop_when=session)
    output = session.output()
    print(f"gdb ran {session.seconds:.1f} s and printed:\n{output}")
    context.check_ended(result, "stopped")
    loaded_line = LOADED.search(result.output_of(load) or "")
    if not check_loaded(context, result, load) or loaded_line is None:
        return
    loaded = loaded_line.group(1)
    shown = IMAGE_BASE.search(result.output_of(images) or "")
    context.check(shown and shown.group(1) == loaded,
                  f"load printed {loaded}, dh's ImageBase of the driver is "
                  f"{shown.group(1) if shown else None}")

    check_stopped_in(context, output, "GetTime", TIME_SERVICES, session, result)
    frames = {int(number): (function, (file, int(line)))
              for number, function, file, line in FRAME.findall(output)}
    callee, caller = frames.get(0), frames.get(1)
    context.check(callee and callee[0] == CALLEE and
                  in_lines(callee[1], CMOS_CLOCK, definition(CMOS_CLOCK, CALLEE)),
                  f"frame #0 is not {CALLEE} in {CMOS_CLOCK}: {callee}")
    at = call_line(TIME_SERVICES, "GetTime", CALLEE)
    context.check(caller and caller[0] == "GetTime" and
                  in_lines(caller[1], TIME_SERVICES, (at, at)),
                  f"frame #1 is not GetTime at {TIME_SERVICES}:{at}: {caller}")


def check_stopped_in(context: Context, output: str, function: str, file: str,
                     session: gdb.Session, result: Result) -> None:
    """gdb stopped at a breakpoint within function's lines in file, and showed that line."""
    lines = definition(file, function)
    stop = STOPPED.search(output)
    if context.check(stop and stop.group(1) == function and
                     in_lines((stop.group(2), int(stop.group(3))), file, lines),
                     f"gdb did not stop in {function}, {file} lines {lines}; "
                     f"gdb's log: {session.log}; {result.describe()}") and stop is not None:
        line = source(file)[int(stop.group(3)) - 1]
        context.check(stop.group(4) == line,
                      f"gdb showed {stop.group(4)!r} for {file}:{stop.group(3)}, "
                      f"which reads {line!r}")


def never_stops(session: gdb.Session) -> Callable[[str, bytes], bool]:
    """A stop condition that starts gdb at the first look and lets the run go on to the
    script's end."""
    def condition(console: str, post_codes: bytes) -> bool:
        session(console, post_codes)
        return False
    return condition


def breaks_in_entry_from_flash(context: Context) -> None:
    # The machine starts halted; the script's chipset-runtime-entry runs it until the DXE
    # core has loaded the driver from the flash, and stops in its entry point before it runs.
    symbol_file = given(context.symbol_file, "--symbol-file")
    script = ShellScript()
    shell = script.run(f"echo {BOOTED}")

    def entry(console: str) -> list[str] | None:
        # The machine prints nothing before gdb runs it: gdb starts once the stub listens.
        if not socket.exists():
            return None
        return [f"source {symbol_file.parent / GDB_SCRIPT}",
                f"set substitute-path {SYMBOL_FILE_ROOT} {ROOT}",
                f"set $chipset_runtime_memory_top = {MEMORY_MIB << 20:#x}",
                f"chipset-runtime-entry {symbol_file}", "delete", "detach"]

    with tempfile.TemporaryDirectory(prefix="gdb-stub-") as temp:
        socket = Path(temp) / "socket"
        with gdb.Session(socket, context.log_dir, context.name, entry) as session:
            boot = context.boot(code=context.flash_image(PLATFORM), window_in_shell=False,
                                qemu_args=["-S", *gdb.stub_arguments(socket)])
            result = boot.run(script, stop_when=never_stops(session))
    output = session.output()
    print(f"gdb ran {session.seconds:.1f} s and printed:\n{output}")
    context.check_ended(result, "finished")
    check_stopped_in(context, output, "DriverEntryPoint", DRIVER_ENTRY, session, result)
    context.check(BOOTED in (result.output_of(shell) or ""),
                  f"the machine did not boot on to the shell after gdb; {result.describe()}")


SCENARIOS = {"debugger.breaks_in_get_time": breaks_in_get_time,
             "debugger.breaks_in_entry_from_flash": breaks_in_entry_from_flash}
