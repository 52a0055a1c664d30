# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The driver's layering: which folders may include which, as a table of allowed edges, which
files may use the hardware seam's raw port and memory operations, and which folders may name
the CMOS ports.

Dependencies point down only: the entry (driver/) over the services (reset/, rtc/,
metronome/), the services over the access layer (platform/), and inside the access layer
the register and UEFI definitions at the bottom. A folder not in the table is not the
driver's and must not be included by it (sim/, tests/, tools/, boards/).

A board (boards/NAME/, or a folder outside the tree) sits beside the services: it may use the
access layer and the hook types the services declare for it, and nothing else of the driver.
The driver sees a board only through the header the build generates from the board's
settings, and through the hook lists the board defines, which it links rather than includes.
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

# A board's folder: the access layer, and of the services only the headers that declare what a
# board's hooks and lists are made of.
BOARD = "board"
BOARD_FOLDERS = {"platform", "platform/uefi", "platform/registers"}
BOARD_FILES = {"reset/reset_hooks.h", "rtc/rtc_hooks.h"}

# The header the build generates from the board's settings, the one way the driver reads
# them; it lies in the build tree, not in the sources.
GENERATED_INCLUDES = {"board/board_settings.h"}
GENERATED_USERS = {"driver", "reset", "rtc", "metronome", "platform", BOARD}

# The only headers of the C library the driver may use: freestanding C++ has no other.
SYSTEM_HEADERS = {"stdint.h", "stddef.h"}

# The seam's raw register operations. Everything above the access layer reads and writes
# registers by their declarations (platform/chipset_io.h), so that an address and its width
# are written once, in platform/registers/.
RAW_REGISTER_OPERATIONS = ("IoRead8", "IoRead16", "IoRead32", "IoWrite8", "IoWrite16",
                           "IoWrite32", "MmioRead8", "MmioRead32", "MmioWrite8", "MmioWrite32")
RAW_REGISTER_USERS = {"platform/hardware.h", "platform/chipset_io.h", "platform/chipset_io.cpp",
                      "platform/x86/hardware_backend.h"}

# A board reaches the hardware only through the access layer: none of the seam's operations, the
# processor's included (platform/interrupts_masked.h masks interrupts for it), and none of the
# seam's headers, the facade or a backend.
SEAM_PROCESSOR_OPERATIONS = ("InterruptsEnabled", "DisableInterrupts", "EnableInterrupts",
                             "ReadCr0", "WriteCr0", "WriteBackInvalidateCaches", "Cpuid",
                             "CpuDeadLoop")
SEAM_HEADERS = {"platform/hardware.h"}
SEAM_BACKEND_HEADER = "hardware_backend.h"

# Inline assembly, in each spelling the compilers take; only the image's backend of the seam
# writes it, so that every access the driver and the boards make is one the simulated machine
# sees and the tests check.
INLINE_ASSEMBLY = ("__asm__", "__asm", "asm")
INLINE_ASSEMBLY_FOLDERS = {"platform/x86"}

# The CMOS ports, by name (the two banks' index/data pairs and the fields of bank 0's index
# port) and by address. Everything outside the access layer reads and writes a CMOS byte by its
# bank's index type (platform/chipset_io.h), so that the index/data pairs and the rule for the
# NMI mask in bank 0's index port are written once, and an index cannot reach the other bank.
CMOS_PORT_NAMES = ("CMOS_INDEX", "CMOS_DATA", "CMOS_EXT_INDEX", "CMOS_EXT_DATA",
                   "CMOS_INDEX_NMI_MASK", "CMOS_INDEX_MASK")
CMOS_PORT_ADDRESSES = (0x70, 0x71, 0x72, 0x73)
ACCESS_LAYER_FOLDERS = {"platform", "platform/uefi", "platform/registers", "platform/x86"}
