#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Checks the firmware image as a loader sees it: a PE32+ EFI runtime driver for x86-64 with
base relocations, no imports, compact in the file and page-aligned in memory, within its size
budget and its budget of runtime pages, with no page both writable and executable and no
relocation in its code, whose tick wait spins on one timer load per iteration with no call in
its loops."""

import re
import struct
import subprocess
import sys
from pathlib import Path

IMAGE_FILE_MACHINE_AMD64 = 0x8664
PE32_PLUS_MAGIC = 0x20B
IMAGE_SUBSYSTEM_EFI_RUNTIME_DRIVER = 12
DIRECTORY_IMPORT = 1
DIRECTORY_BASERELOC = 5
DIRECTORY_IAT = 12
# The driver is under 10 KiB with its sections packed at 512 bytes in the file; the budget leaves
# room for growth and still fails on a runaway (a library pulled in, a table grown by mistake,
# sections padded to pages in the file again, which alone gives 20 KiB).
SIZE_BUDGET_BYTES = 16 * 1024
# Sections are packed at 512 bytes in the file; in memory each starts on a page, since the
# firmware maps a runtime driver's code and data with different page attributes.
FILE_ALIGNMENT = 512
PAGE_SIZE = 4096
# The pages the image holds for the operating system's whole life: the headers, two of code and
# one of data, read-only data and relocations each. Code over one page and a relocation section
# of its own (which the linker merges with nothing) leave no way to four.
RUNTIME_PAGES_BUDGET = 5
IMAGE_SCN_MEM_EXECUTE = 0x20000000
IMAGE_SCN_MEM_WRITE = 0x80000000
IMAGE_REL_BASED_ABSOLUTE = 0
# Offset of the power-management timer in the chipset window.
PM_TIMER_OFFSET = 0x808


class Pe:
    def __init__(self, data: bytes):
        (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
        if data[:2] != b"MZ" or data[pe_offset:pe_offset + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        coff = pe_offset + 4
        self.machine, self.section_count = struct.unpack_from("<HH", data, coff)
        (optional_size,) = struct.unpack_from("<H", data, coff + 16)
        optional = coff + 20
        (self.magic,) = struct.unpack_from("<H", data, optional)
        (self.entry_rva,) = struct.unpack_from("<I", data, optional + 16)
        (self.image_base,) = struct.unpack_from("<Q", data, optional + 24)
        (self.size_of_image,) = struct.unpack_from("<I", data, optional + 56)
        self.section_alignment, self.file_alignment = struct.unpack_from("<II", data,
                                                                         optional + 32)
        (self.subsystem,) = struct.unpack_from("<H", data, optional + 68)
        (directory_count,) = struct.unpack_from("<I", data, optional + 108)
        self.directories = [struct.unpack_from("<II", data, optional + 112 + 8 * i)
                            for i in range(directory_count)]
        sections = optional + optional_size
        self.sections = {}
        self.characteristics = {}
        self.raw_offsets = []
        self.data = data
        for i in range(self.section_count):
            name, vsize, rva, _, raw = struct.unpack_from("<8sIIII", data, sections + 40 * i)
            (characteristics,) = struct.unpack_from("<I", data, sections + 40 * i + 36)
            self.sections[name.rstrip(b"\0").decode()] = (rva, vsize)
            self.characteristics[name.rstrip(b"\0").decode()] = characteristics
            self.raw_offsets.append((rva, raw))

    def directory_size(self, index: int) -> int:
        return self.directories[index][1] if index < len(self.directories) else 0

    def file_offset(self, rva: int) -> int:
        section_rva, raw = max((start, raw) for start, raw in self.raw_offsets if start <= rva)
        return raw + rva - section_rva

    def relocated_addresses(self) -> list:
        """The RVA of every word the loader relocates, from the base relocation blocks."""
        rva, size = self.directories[DIRECTORY_BASERELOC]
        offset, end = self.file_offset(rva), self.file_offset(rva) + size
        addresses = []
        while offset < end:
            page, block_size = struct.unpack_from("<II", self.data, offset)
            for i in range(8, block_size, 2):
                (entry,) = struct.unpack_from("<H", self.data, offset + i)
                if entry >> 12 != IMAGE_REL_BASED_ABSOLUTE:
                    addresses.append(page + (entry & 0xFFF))
            offset += block_size
        return addresses

    def executable(self, rva: int) -> bool:
        return any(start <= rva < start + size and
                   self.characteristics[name] & IMAGE_SCN_MEM_EXECUTE
                   for name, (start, size) in self.sections.items())


def symbol_ranges(map_file: Path) -> dict:
    """Start address of each public symbol in the linker map, and the start of the next one."""
    starts = []
    for line in map_file.read_text().splitlines():
        match = re.match(r"\s*0001:[0-9a-f]+\s+(\S+)\s+([0-9a-f]{16})\s", line)
        if match:
            starts.append((int(match.group(2), 16), match.group(1)))
    starts.sort()
    return {name: (start, (starts[i + 1][0] if i + 1 < len(starts) else start + 0x1000))
            for i, (start, name) in enumerate(starts)}


def disassemble(objdump: str, image: Path, start: int, stop: int) -> list:
    out = subprocess.run([objdump, "-d", "--no-show-raw-insn",
                          f"--start-address={start:#x}", f"--stop-address={stop:#x}", str(image)],
                         check=True, capture_output=True, text=True).stdout
    instructions = []
    for line in out.splitlines():
        match = re.match(r"\s*([0-9a-f]+):\s+(\S+)\s*(.*)", line)
        if match:
            instructions.append((int(match.group(1), 16), match.group(2), match.group(3)))
    return instructions


def loops(instructions: list) -> list:
    """Each backward conditional or unconditional jump closes a loop: the instructions from its
    target to the jump itself."""
    found = []
    for index, (address, mnemonic, operands) in enumerate(instructions):
        target = re.match(r"0x([0-9a-f]+)", operands)
        if mnemonic.startswith("j") and target and int(target.group(1), 16) <= address:
            begin = int(target.group(1), 16)
            found.append([i for i in instructions[:index + 1] if i[0] >= begin])
    return found


def check(image: Path, map_file: Path, objdump: str) -> list:
    failures = []
    data = image.read_bytes()
    pe = Pe(data)
    expect = [
        (pe.machine == IMAGE_FILE_MACHINE_AMD64, f"machine {pe.machine:#x} is x86-64"),
        (pe.magic == PE32_PLUS_MAGIC, f"optional header magic {pe.magic:#x} is PE32+"),
        (pe.subsystem == IMAGE_SUBSYSTEM_EFI_RUNTIME_DRIVER,
         f"subsystem {pe.subsystem} is EFI runtime driver (12)"),
        (pe.directory_size(DIRECTORY_BASERELOC) > 0 and ".reloc" in pe.sections,
         "base relocations present"),
        (pe.directory_size(DIRECTORY_IMPORT) == 0 and pe.directory_size(DIRECTORY_IAT) == 0,
         "no import table"),
        (len(data) <= SIZE_BUDGET_BYTES, f"size {len(data)} bytes within {SIZE_BUDGET_BYTES}"),
        (pe.file_alignment == FILE_ALIGNMENT and
         all(raw % FILE_ALIGNMENT == 0 for _, raw in pe.raw_offsets),
         f"file alignment {pe.file_alignment}, sections at {FILE_ALIGNMENT}-byte file offsets"),
        (pe.section_alignment == PAGE_SIZE and
         all(rva % PAGE_SIZE == 0 for rva, _ in pe.sections.values()),
         f"section alignment {pe.section_alignment}, every section on a page in memory"),
        (pe.size_of_image <= RUNTIME_PAGES_BUDGET * PAGE_SIZE,
         f"{pe.size_of_image // PAGE_SIZE} pages in memory, within {RUNTIME_PAGES_BUDGET}"),
        (not [name for name, flags in pe.characteristics.items()
              if flags & IMAGE_SCN_MEM_WRITE and flags & IMAGE_SCN_MEM_EXECUTE],
         "no section both writable and executable"),
    ]
    relocated_code = [rva for rva in pe.relocated_addresses() if pe.executable(rva)]
    expect.append((not relocated_code, "no relocation in the code, which the loader leaves as the "
                   f"file holds it (relocated there: {[hex(rva) for rva in relocated_code]})"))

    symbols = symbol_ranges(map_file)
    entry = next((start for name, (start, _) in symbols.items() if name == "DriverEntryPoint"),
                 None)
    expect.append((entry == pe.image_base + pe.entry_rva, "entry point is DriverEntryPoint"))

    wait = next((rng for name, rng in symbols.items() if "PmTimerWait" in name), None)
    if wait is None:
        expect.append((False, "PmTimerWait found in the linker map"))
    else:
        body = disassemble(objdump, image, *wait)
        spins = loops(body)
        expect.append((len(spins) > 0, f"PmTimerWait has polling loops ({len(spins)})"))
        for spin in spins:
            text = "; ".join(f"{m} {o}" for _, m, o in spin)
            timer_loads = [i for i in spin if re.search(rf"\b{PM_TIMER_OFFSET}\(%r", i[2])]
            calls = [i for i in spin if i[1].startswith("call") or i[1] == "pause"]
            expect.append((len(timer_loads) == 1 and not calls,
                           f"loop at {spin[0][0]:#x} is one timer load and no call: {text}"))

    for ok, what in expect:
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failures.append(what)
    return failures


def main() -> int:
    image, map_file, objdump = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    failures = check(image, map_file, objdump)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
