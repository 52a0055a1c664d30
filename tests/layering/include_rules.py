"""Which folders of the driver may include which: the layering as a table of allowed edges.

Dependencies point down only: the entry (driver/) over the services (reset/, rtc/,
metronome/), the services over the access layer (platform/), and inside the access layer
the register and UEFI definitions at the bottom. A folder not in the table is not the
driver's and must not be included by it (sim/, tests/, tools/).
"""

# Folder of the including file -> folders it may include from (its own included).
ALLOWED = {
    "driver": {"driver", "reset", "rtc", "metronome", "platform", "platform/uefi",
               "platform/registers"},
    # The capsule sleep arms the clock's alarm through the clock's register access.
    "reset": {"reset", "rtc", "platform", "platform/uefi", "platform/registers"},
    "rtc": {"rtc", "platform", "platform/uefi", "platform/registers"},
    "metronome": {"metronome", "platform", "platform/uefi", "platform/registers"},
    "platform": {"platform", "platform/uefi", "platform/registers"},
    "platform/uefi": {"platform/uefi"},
    "platform/registers": {"platform/registers"},
    "platform/x86": {"platform"},
}

# The only headers of the C library the driver may use: freestanding C++ has no other.
SYSTEM_HEADERS = {"stdint.h", "stddef.h"}

# The facade of the hardware seam names its backend without a folder: the build puts the
# chosen backend's folder on the include path.
BACKEND_INCLUDES = {("platform/hardware.h", "hardware_backend.h")}
