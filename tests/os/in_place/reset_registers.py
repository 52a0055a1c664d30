# SPDX-License-Identifier: BSD-2-Clause-Patent
"""What QEMU's reset does to the CMOS clock, measured at the run's first reset rather than
assumed. QEMU starts told to stop the machine where a reset by the guest would restart it, so
the machine stands still with the clock as the guest left it: the registers are read through
the monitor, QEMU is told to restart the machine at a reset again, the machine is reset by
QEMU's own reset of the whole machine (system_reset), the registers are read once more and
the machine goes on. Every later reset of the run is QEMU restarting the machine itself."""

from tools.qemu.cmos_clock import (CMOS_DATA, CMOS_INDEX, CMOS_REPAIR_MARKER, RTC_HOURS_ALARM,
                                   RTC_MINUTES_ALARM, RTC_SECONDS_ALARM, RTC_STATUS_A, RTC_STATUS_B,
                                   RTC_STATUS_D)
from tools.qemu.monitor import Monitor

# QEMU's options that make the first reset stop the machine, and the actions that make the
# next ones restart it.
STOP_AT_RESET = ["-action", "reboot=shutdown,shutdown=pause"]
RESTART_AT_RESET = {"reboot": "reset", "shutdown": "poweroff"}

# The registers that keep still while the machine stands: the alarm, status A, B and D, and the
# CMOS byte the clock check marks. The time registers go on counting (QEMU's clock follows the
# host's), so the boots' clocks show what became of them; status C is not read, since reading
# it clears its flags.
REGISTERS = (RTC_SECONDS_ALARM, RTC_MINUTES_ALARM, RTC_HOURS_ALARM, RTC_STATUS_A, RTC_STATUS_B,
             RTC_STATUS_D, CMOS_REPAIR_MARKER)

Registers = dict[int, int]


class ResetMeasurement:
    """The clock's registers before and after the run's first reset, once poll() has seen the
    machine stop there."""

    def __init__(self, monitor: Monitor) -> None:
        self.monitor = monitor
        self.before: Registers | None = None
        self.after: Registers | None = None

    def poll(self) -> None:
        """Called at each look at the run: once the machine stands at the guest's first reset,
        measures the reset and lets the machine go on."""
        if self.after is not None or not self.monitor.connect():
            return
        if not any(event["event"] == "SHUTDOWN" and event["data"]["reason"] == "guest-reset"
                   for event in self.monitor.events()):
            return
        self.before = self._read()
        self.monitor.execute("set-action", **RESTART_AT_RESET)
        self.monitor.execute("system_reset")
        self.monitor.wait_for("RESET")
        self.after = self._read()
        self.monitor.execute("cont")

    def describe(self) -> str:
        """What the reset changed and what it kept, register by register."""
        if self.before is None or self.after is None:
            return "QEMU's reset was not measured: the machine never stood at its first reset"
        changed = [f"{index:#04x} {self.before[index]:#04x} -> {self.after[index]:#04x}"
                   for index in REGISTERS if self.before[index] != self.after[index]]
        kept = [f"{index:#04x} = {self.before[index]:#04x}"
                for index in REGISTERS if self.before[index] == self.after[index]]
        return (f"QEMU's reset, measured at the run's first reset with the machine stopped: "
                f"changed {', '.join(changed) or 'nothing'}; kept {', '.join(kept) or 'nothing'}")

    def _read(self) -> Registers:
        registers = {}
        for index in REGISTERS:
            self.monitor.write_port8(CMOS_INDEX, index)
            registers[index] = self.monitor.read_port8(CMOS_DATA)
        return registers
