# SPDX-License-Identifier: BSD-2-Clause-Patent
"""One machine through a run of boots that reset in place, as a board lives: the guest's archive
with every boot's files, QEMU on the platform's flash image (the DXE core dispatches the
driver at every boot) with its monitor, the watch over the run, and each boot's checks over
what the host saw of it."""

import dataclasses
import tempfile
import time
from collections.abc import Callable, Sequence
from pathlib import Path

from tests.harness.hook_lists import ResetCode
from tests.harness.scenario import Context
from tests.os.guest.initramfs import CALLS, FINAL, MODULE, STEPS, write_initramfs
from tests.os.guest.kernel import BOOT_SECONDS, KERNEL_ARGUMENTS, Kernel
from tests.os.guest.steps import steps_file
from tests.os.health import unhealthy_lines
from tests.os.in_place.reset_registers import STOP_AT_RESET, ResetMeasurement
from tests.os.services import log
from tests.os.services.log import CallResult
from tools.qemu import ovmf
from tools.qemu.flash_images import PLATFORM
from tools.qemu.monitor import Monitor

# What the guest's init script prints when it stops to wait for the host (guest/init).
RESTING = "os-test: resting: "
LAST_BOOT_DONE = RESTING + "the run's last boot is done"

# The kernel resets through the firmware's ResetSystem, a cold reset unless a boot's own calls
# make another.
ARGUMENTS = f"{KERNEL_ARGUMENTS} reboot=efi"


@dataclasses.dataclass(frozen=True)
class BootPlan:
    """What the guest does in one boot, in the order of the init script, and what is checked of
    it afterwards."""

    title: str
    calls: tuple[str, ...]  # the services test module's calls, before efivarfs is mounted
    steps: tuple[str, ...]  # the guest's own steps (tests.os.guest.steps), after the variables
    #                         are printed
    final: tuple[str, ...]  # the module's last calls, the reset; with none, the kernel's own
    #                         reboot
    post_codes: tuple[bytes | ResetCode, ...]  # what the boot's reset writes to port 0x80
    check: "Check"
    last: bool = False  # the run's last boot, which does not reset: the host ends the machine

    def files(self, number: int) -> dict[str, bytes]:
        """The boot's files in the guest's archive, as boot `number` of the run."""
        folder = f"boots/{number}/"
        files = {folder + STEPS: steps_file(self.steps)}
        for name, calls in ((CALLS, self.calls), (FINAL, self.final)):
            if calls:
                files[folder + name] = ",".join(calls).encode()
        if self.last:
            files[folder + "last"] = b""
        return files


@dataclasses.dataclass
class BootLog:
    """One boot of the run as the host saw it: the console from its header to the next boot's,
    and the POST codes written meanwhile, its reset's."""

    number: int
    plan: BootPlan
    console: str
    post_codes: bytes
    context: Context

    def check(self, condition: object, message: str) -> bool:
        return self.context.check(condition, f"boot {self.number}, {self.plan.title}: {message}")

    @property
    def variables(self) -> dict[str, bytes]:
        return log.variables(self.console)

    @property
    def cmos(self) -> dict[int, int]:
        return log.cmos(self.console)

    def results(self, label: str) -> list[CallResult] | None:
        """The module's results of its run `label` (CALLS or FINAL), one for each call of the
        plan, or None where one is missing (a failure, reported)."""
        calls = self.plan.calls if label == CALLS else self.plan.final
        found = log.call_results(self.console, label)
        results = [found.get(n) for n in range(len(calls))]
        whole = all(result is not None and result.call == call.split(":")[0]
                    for result, call in zip(results, calls))
        described = [result.describe() if result else "nothing" for result in results]
        present = [result for result in results if result is not None]
        return present if self.check(whole, f"the module's {label} calls {calls} gave "
                                            f"{described}") else None


@dataclasses.dataclass
class Run:
    """What a boot's checks may look at: every boot seen, the host times of their marks and the
    measured reset."""

    context: Context
    result: ovmf.Result
    boots: list[BootLog]
    reset: ResetMeasurement

    def elapsed(self, since: str, until: str) -> tuple[float, float] | None:
        """Host seconds between two marks ("b1_calls", ...): (at least, at most)."""
        return self.result.between_marks(since, until)


Check = Callable[[Run, BootLog], None]


class Watch:
    """Boot.run's look at the run at every poll (its stop_when): lets the reset measurement see
    the machine, notes the count of POST codes as each boot's header appears, and ends the run
    once the guest rests (its last boot done, or a boot the run does not have) or once a boot
    has gone on for BOOT_SECONDS without the next one beginning or the guest resting."""

    def __init__(self, reset: ResetMeasurement) -> None:
        self.reset = reset
        self.codes_at_header: list[int] = []
        self.stalled = False
        self._since: float | None = None

    def __call__(self, console: str, post_codes: bytes) -> bool:
        now = time.monotonic()
        if self._since is None:
            self._since = now
        self.reset.poll()
        while header(len(self.codes_at_header) + 1) in console:
            self.codes_at_header.append(len(post_codes))
            self._since = now
        if RESTING in console:
            return True
        self.stalled = now - self._since > BOOT_SECONDS
        return self.stalled


def run_boots(context: Context, kernel: Kernel, module: Path,
              plans: Sequence[BootPlan]) -> None:
    """Runs the boots of `plans` in one machine and checks each."""
    with tempfile.TemporaryDirectory(prefix="os-in-place-") as temp:
        files = {MODULE: module.read_bytes()}
        for number, plan in enumerate(plans, 1):
            files.update(plan.files(number))
        initrd = write_initramfs(Path(temp) / "initrd.img", kernel.efivarfs, files)
        monitor = Monitor(Path(temp) / "monitor.sock")
        reset = ResetMeasurement(monitor)
        watch = Watch(reset)
        qemu_args = ["-kernel", str(kernel.image), "-initrd", str(initrd), "-append", ARGUMENTS,
                     *Monitor.arguments(monitor.path), *STOP_AT_RESET]
        machine = ovmf.Boot(context.name, context.log_dir, code=context.flash_image(PLATFORM),
                            qemu_args=qemu_args, timeout=(len(plans) + 1) * BOOT_SECONDS,
                            resets_in_place=True)
        try:
            result = machine.run(None, stop_when=watch, skip_countdown=False)
        finally:
            monitor.close()
    print(reset.describe())
    judge(context, result, watch, plans)


def judge(context: Context, result: ovmf.Result, watch: Watch,
          plans: Sequence[BootPlan]) -> None:
    """The run as a whole, then each boot seen by its plan's check."""
    seen = watch.codes_at_header
    context.check(not watch.stalled, f"the run stood still for {BOOT_SECONDS} s after "
                  f"{f'boot {len(seen)} began' if seen else 'QEMU started'}; "
                  f"{result.describe()}")
    context.check(len(seen) == len(plans) and LAST_BOOT_DONE in result.console,
                  f"the guest went through {len(seen)} boots of the run's {len(plans)}, then "
                  f"{'rested' if RESTING in result.console else 'did not finish'}; "
                  f"{result.describe()}")
    context.check_ended(result, "stopped")
    planned = [context.hooks.post_codes(plan.post_codes) for plan in plans]
    expected = b"".join(planned)
    context.check(result.post_codes == expected,
                  f"the run's POST codes are {result.post_codes.hex(' ') or 'none'}, expected "
                  f"{expected.hex(' ') or 'none'}, boot after boot")
    unhealthy = unhealthy_lines(result.console)
    context.check(not unhealthy, "the kernel's log shows a fault:\n  " + "\n  ".join(unhealthy))

    headers = [result.console.find(header(number)) for number in range(1, len(seen) + 1)]
    boots = [BootLog(number, plan, result.console[console], result.post_codes[codes], context)
             for number, plan, console, codes
             in zip(range(1, len(plans) + 1), plans, _spans(headers, len(result.console)),
                    _spans(seen, len(result.post_codes)))]
    run = Run(context, result, boots, watch.reset)
    for boot, codes in zip(boots, planned):
        boot.check(boot.post_codes == codes,
                   f"its reset wrote the POST codes {boot.post_codes.hex(' ') or 'none'}, "
                   f"expected {codes.hex(' ') or 'none'}")
        boot.plan.check(run, boot)


def header(number: int) -> str:
    """The line that begins boot `number` of the run."""
    return f"os-test: boot {number}\n"


def _spans(starts: list[int], end: int) -> list[slice]:
    """From each start to the next one, the last to `end`."""
    return [slice(start, stop) for start, stop in zip(starts, starts[1:] + [end])]
