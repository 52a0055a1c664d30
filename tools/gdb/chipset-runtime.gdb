# SPDX-License-Identifier: BSD-2-Clause-Patent
# The driver's symbols for gdb over a firmware's gdb stub (QEMU's, say), without questions:
#
#   gdb -x chipset-runtime.gdb -ex 'target remote :1234' -ex chipset-runtime-entry
#
# chipset-runtime-symbols ADDRESS [SYMBOL_FILE]
#   loads the symbol file (ChipsetRuntimeDxe.debug.efi in the current folder by default) for
#   the image loaded at ADDRESS, its ImageBase as the shell's `load` or `dh -p LoadedImage -v`
#   shows it: the sections move from the base the file was linked for, read from its header.
# chipset-runtime-entry [SYMBOL_FILE]
#   from a machine halted before the firmware loads the driver (QEMU's -S), runs it until the
#   firmware has loaded the driver's image, loads the symbols there and stops at
#   DriverEntryPoint before the entry runs. It finds the image as a debugger does, through the
#   firmware's EFI_DEBUG_IMAGE_INFO_TABLE: the EFI_SYSTEM_TABLE_POINTER that the firmware puts
#   at a 4 MiB boundary leads to the system table, whose configuration table holds it. The
#   machine is stopped now and then until that pointer is there; then a watchpoint on the
#   table's status stops it at each image the firmware loads, until one is the driver's, known
#   by its entry point and sections.
set confirm off
set pagination off
python
import os
import signal
import struct
import threading

import gdb

SYMBOL_FILE = "ChipsetRuntimeDxe.debug.efi"
SYSTEM_TABLE_POINTER = b"IBI SYST"
ALIGNMENT = 4 << 20
# The pointer lies below 4 GiB; `set $chipset_runtime_memory_top = SIZE` bounds the search to a
# machine's memory, which makes it faster.
TOP = 1 << 32
# EFI_DEBUG_IMAGE_INFO_TABLE_GUID, 49152E77-1ADA-4764-B7A2-7AFEFED95E8B, as it lies in memory.
DEBUG_IMAGE_INFO_TABLE = bytes.fromhex("772e1549da1a6447b7a27afefed95e8b")
POLL_SECONDS = 0.01
EXECUTE = 0x20000000  # IMAGE_SCN_MEM_EXECUTE


def read(address, size):
    return bytes(gdb.selected_inferior().read_memory(address, size))


def u64(address):
    return struct.unpack("<Q", read(address, 8))[0]


def headers(data):
    """(preferred base, entry point RVA, {name: (RVA, size)} of its code sections) of a PE
    image's headers. Its code is the same in the image and the symbol file, not its data: the
    symbol file's debug directory has one entry more."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    entry = struct.unpack_from("<I", data, optional + 16)[0]
    base = struct.unpack_from("<Q", data, optional + 24)[0]
    sections = {}
    for n in range(count):
        at = optional + optional_size + 40 * n
        name = data[at:at + 8].rstrip(b"\0").decode("ascii", "replace")
        size, rva = struct.unpack_from("<II", data, at + 8)
        if struct.unpack_from("<I", data, at + 36)[0] & EXECUTE:
            sections[name] = (rva, size)
    return base, entry, sections


def symbol_file(argument):
    path = os.path.abspath(argument or SYMBOL_FILE)
    with open(path, "rb") as file:
        return path, headers(file.read(4096))


def add_symbols(address, path, base):
    gdb.execute(f"add-symbol-file {path} -o {address - base:#x}")
    print(f"chipset-runtime: symbols of {path} at {address:#x}")


class Symbols(gdb.Command):
    """chipset-runtime-symbols ADDRESS [SYMBOL_FILE]: the driver's symbols for the image
    loaded at ADDRESS."""

    def __init__(self):
        super().__init__("chipset-runtime-symbols", gdb.COMMAND_FILES)

    def invoke(self, argument, from_tty):
        words = gdb.string_to_argv(argument)
        if not 1 <= len(words) <= 2:
            raise gdb.GdbError("usage: chipset-runtime-symbols ADDRESS [SYMBOL_FILE]")
        address = int(gdb.parse_and_eval(words[0]))
        path, (base, _, _) = symbol_file(words[1] if len(words) > 1 else None)
        add_symbols(address, path, base)


def debug_image_table():
    """The address of the firmware's EFI_DEBUG_IMAGE_INFO_TABLE_HEADER, or None while there is
    none to find."""
    top = gdb.convenience_variable("chipset_runtime_memory_top")
    for at in range((int(top) if top is not None else TOP) - ALIGNMENT, -1, -ALIGNMENT):
        try:
            if read(at, 8) != SYSTEM_TABLE_POINTER:
                continue
            system_table = u64(at + 8)
            count, entries = struct.unpack("<QQ", read(system_table + 104, 16))
            for n in range(count):
                guid_and_table = read(entries + 24 * n, 24)
                if guid_and_table[:16] == DEBUG_IMAGE_INFO_TABLE:
                    return struct.unpack_from("<Q", guid_and_table, 16)[0]
        except gdb.MemoryError:
            continue
    return None


def run_briefly():
    """Lets the machine run for a moment and stops it again."""
    timer = threading.Timer(POLL_SECONDS, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        gdb.execute("continue", to_string=True)
    finally:
        timer.cancel()


def loaded_images(table):
    """The ImageBase of each image the table lists."""
    size, entries = struct.unpack("<4xIQ", read(table, 16))
    bases = []
    for n in range(size):
        entry = u64(entries + 8 * n)
        if entry == 0:
            continue
        kind, loaded_image = struct.unpack("<I4xQ", read(entry, 16))
        if kind == 1 and loaded_image:
            bases.append(u64(loaded_image + 64))
    return bases


def is_driver(base, entry, sections):
    try:
        _, loaded_entry, loaded_sections = headers(read(base, 4096))
    except (gdb.MemoryError, struct.error):
        return False
    return loaded_entry == entry and loaded_sections == sections


class Entry(gdb.Command):
    """chipset-runtime-entry [SYMBOL_FILE]: runs the machine until the firmware has loaded the
    driver, loads its symbols and stops in DriverEntryPoint before the entry runs."""

    def __init__(self):
        super().__init__("chipset-runtime-entry", gdb.COMMAND_RUNNING)

    def invoke(self, argument, from_tty):
        path, (base, entry, sections) = symbol_file(argument.strip() or None)
        table = debug_image_table()
        while table is None:
            run_briefly()
            table = debug_image_table()
        seen = set(loaded_images(table))
        if any(is_driver(image, entry, sections) for image in seen):
            raise gdb.GdbError("chipset-runtime: the firmware had loaded the driver before gdb "
                               "found its table of images: the entry has run")
        watch = gdb.Breakpoint(f"*(unsigned int *) {table:#x}", gdb.BP_WATCHPOINT,
                               gdb.WP_WRITE, internal=True)
        try:
            while True:
                gdb.execute("continue", to_string=True)
                new = [image for image in loaded_images(table) if image not in seen]
                seen.update(new)
                found = [image for image in new if is_driver(image, entry, sections)]
                if found:
                    break
        finally:
            watch.delete()
        add_symbols(found[0], path, base)
        gdb.execute("hbreak DriverEntryPoint")
        gdb.execute("continue")


Symbols()
Entry()
end
