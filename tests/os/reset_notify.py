# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The kernel's reset on the platform's flash with the platform's own devices, an NVMe disk and
a TPM (tools/qemu/platform_devices.py): ResetSystem after ExitBootServices runs no
reset notification, so the firmware's NVMe driver, which started the controller at boot and
registered its notification then, does not shut it down. That shows only while the system
leaves the controller alone: its NVMe driver is a module the guest does not hold, and the
guest prints that no driver of its own is bound to the controller."""

import re

from tests.harness.scenario import Context
from tests.os.guest.steps import pci_class_drivers
from tools.qemu.ovmf import Result
from tools.qemu.platform_devices import Trace

NVME_CLASS = 0x010802  # mass storage, non-volatile memory, NVM Express
GUEST_STEPS = (pci_class_drivers(NVME_CLASS),)
_BOUND = re.compile(rf"^os-test: pci (\S+) class {NVME_CLASS:#08x} driver (\S+)$", re.M)


def check_not_notified(context: Context, result: Result, trace: Trace) -> None:
    print(f"trace: {trace.describe()}")
    bound = _BOUND.findall(result.console)
    context.check(bound and all(driver == "none" for _, driver in bound),
                  f"the system's own driver may drive the NVMe controller: {bound or 'no '}"
                  f"device of class {NVME_CLASS:#08x} listed; {result.describe()}")
    context.check(trace.count("nvme_start") >= 1,
                  f"the firmware's NVMe driver never started the controller, so it had no "
                  f"notification to register: {trace.describe()}")
    context.check(trace.count("nvme_shutdown") == 0,
                  f"the NVMe controller was shut down at a reset after ExitBootServices: a "
                  f"reset notification ran; {trace.describe()}; {result.describe()}")
