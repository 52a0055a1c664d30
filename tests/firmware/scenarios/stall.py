# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The shell's `stall` after the driver is loaded: the firmware's Stall waits on the driver's
Metronome, which spins on the chipset timer that the test platform keeps counting in host
time. Each wait must return, and never before its time has passed on the host."""

from tests.firmware.scenarios.load import check_loaded, script_loading_driver
from tests.harness.scenario import Context

# Requested waits, in microseconds.
STALLS = [1_000, 100_000, 1_000_000, 2_000_000]

# The console is looked at this often: the resolution of the host-time readings.
POLL_SECONDS = 0.005
# Above twice the request, the shell's own work and a busy host's scheduling stay well
# within this; a wait that is plainly too long (a timer counting slow) does not.
LATE_ALLOWANCE_SECONDS = 3.0


def stall_returns_in_host_time(context: Context) -> None:
    script, load = script_loading_driver()
    steps = [(micro, script.run(f"stall {micro}")) for micro in STALLS]
    script.run("echo stalls done")  # its marker closes the last stall
    result = context.boot(poll=POLL_SECONDS).run(script)
    context.check_ended(result, "finished")
    context.check_window(result)
    check_loaded(context, result, load)
    for micro, step in steps:
        took = result.between_marks(step, step + 1)
        if took is None:
            context.check(False, f"stall {micro} did not return; {result.describe()}")
            continue
        shortest, longest = took
        wanted = micro / 1e6
        print(f"stall {micro} us: {shortest:.3f}-{longest:.3f} s of host time")
        context.check(longest >= wanted,
                      f"stall {micro} returned early: within {longest:.3f} s of host time")
        context.check(shortest <= 2 * wanted + LATE_ALLOWANCE_SECONDS,
                      f"stall {micro} took at least {shortest:.3f} s of host time")


SCENARIOS = {"stall.returns_in_host_time": stall_returns_in_host_time}
