#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The binary-module INF reader: a module written to the grammar reads back whole, and each
way of breaking the grammar is refused with the rule broken and its line."""

import re
import unittest
import uuid
from pathlib import PurePosixPath

from tools.binary_module import inf

DEFINES = """\
[Defines]
  INF_VERSION    = 0x0001001B   # a comment after a value
  BASE_NAME      = Driver
  FILE_GUID      = 0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0
  MODULE_TYPE    = DXE_RUNTIME_DRIVER
  VERSION_STRING = 1.0
"""
BINARIES = """\
[Binaries.X64]
  PE32|Driver.efi|*
  DXE_DEPEX | Driver.depex
  # a comment between entries
  UI|sub/Driver.ui|RELEASE
  DISPOSABLE|Driver.debug.efi
"""
VALID = "## @file\n#  A module.\n##\n\n" + DEFINES + "\n" + BINARIES

# (what, the line changed and what it becomes, the error it must give)
BROKEN = [
    ("a comment without its #", ("#  A module.", "   A module."),
     "line 2: a line before the first section header"),
    ("header not closed", ("[Binaries.X64]", "[Binaries.X64"), "line 12: .* not a section header"),
    ("section of a source module", ("[Binaries.X64]", "[Sources]"),
     r"line 12: \[Sources\] is not a section of a binary module"),
    ("architecture on [Defines]", ("[Defines]", "[Defines.X64]"),
     r"line 5: \[Defines\] takes no architecture"),
    ("unknown architecture", ("[Binaries.X64]", "[Binaries.X86]"),
     "line 12: X86 is not an architecture"),
    ("section a second time", ("  UI|sub/Driver.ui|RELEASE", "[Binaries.X64]"),
     r"line 16: \[Binaries.X64\] appears a second time"),
    ("[Binaries] and [Binaries.common] are one section",
     ("[Binaries.X64]", "[Binaries]\n  RAW|Driver.bin\n[Binaries.common]"),
     r"line 14: \[Binaries.common\] appears a second time"),
    ("no equals sign", ("BASE_NAME      = Driver", "BASE_NAME Driver"),
     "line 7: 'BASE_NAME Driver' is not KEY = VALUE"),
    ("key not in capitals", ("BASE_NAME      = Driver", "Base_Name = Driver"),
     "line 7: 'Base_Name' is not a key"),
    ("key of a source module", ("VERSION_STRING = 1.0", "ENTRY_POINT = DriverEntry"),
     r"line 10: ENTRY_POINT is not a \[Defines\] key of a binary module"),
    ("misspelt key", ("VERSION_STRING = 1.0", "VERSION_STRNG = 1.0"),
     r"line 10: VERSION_STRNG is not a \[Defines\] key"),
    ("key given twice", ("VERSION_STRING = 1.0", "BASE_NAME = Other"),
     "line 10: BASE_NAME is given twice"),
    ("no value", ("VERSION_STRING = 1.0", "VERSION_STRING ="),
     "line 10: VERSION_STRING has no value"),
    ("version of seven hex digits", ("0x0001001B", "0x001001B"),
     "line 6: INF_VERSION = 0x001001B is not a version"),
    ("version of one number", ("0x0001001B", "27"), "line 6: INF_VERSION = 27 is not a version"),
] + [
    (f"module version {text}", ("VERSION_STRING = 1.0", f"VERSION_STRING = {text}"),
     f"line 10: VERSION_STRING = {re.escape(text)} is not a decimal version")
    for text in ("2.3-rc1", "0.9-lean", "1.2.3", "v1.0", "2.", ".3", "1,0", "0x10", "1 .0")
] + [
    ("GUID without dashes", ("0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0",
                             "0F1E2D3C4B5A49788695A4B3C2D1E0F0"),
     "line 8: FILE_GUID = 0F1E2D3C4B5A49788695A4B3C2D1E0F0 is not a GUID in registry format"),
    ("GUID in braces", ("0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0",
                        "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0}"),
     "line 8: FILE_GUID = .* is not a GUID in registry format"),
    ("GUID group too short", ("4B5A-4978", "4B5-4978"),
     "line 8: FILE_GUID = .* is not a GUID in registry format"),
    ("base name with a space", ("= Driver", "= My Driver"),
     "line 7: BASE_NAME = My Driver is not a name"),
    ("unknown module type", ("DXE_RUNTIME_DRIVER", "RUNTIME_DRIVER"),
     "line 9: MODULE_TYPE = RUNTIME_DRIVER is not a module type"),
    ("one field", ("PE32|Driver.efi|*", "PE32 Driver.efi"),
     r"line 13: 'PE32 Driver.efi' is not <SectionFileType>\|<FilePath>\[\|<Target>\]"),
    ("four fields", ("PE32|Driver.efi|*", "PE32|Driver.efi|*|GCC"),
     r"line 13: .* is not <SectionFileType>\|<FilePath>"),
    ("unknown section file type", ("PE32|Driver.efi|*", "EFI|Driver.efi|*"),
     "line 13: 'EFI' is not a section file type nor DISPOSABLE"),
    ("DISPOSABLE misspelt", ("DISPOSABLE|", "DISPOSEABLE|"),
     "line 17: 'DISPOSEABLE' is not a section file type nor DISPOSABLE"),
    ("DISPOSABLE in lower case", ("DISPOSABLE|", "disposable|"),
     "line 17: 'disposable' is not a section file type"),
    ("DISPOSABLE without its file", ("DISPOSABLE|Driver.debug.efi", "DISPOSABLE|"),
     "line 17: DISPOSABLE names no file"),
    ("no file", ("PE32|Driver.efi|*", "PE32||*"), "line 13: PE32 names no file"),
    ("path out of the folder", ("PE32|Driver.efi|*", "PE32|../Driver.efi|*"),
     "line 13: ../Driver.efi is not a path below the INF's folder"),
    ("absolute path", ("PE32|Driver.efi|*", "PE32|/opt/Driver.efi|*"),
     "line 13: /opt/Driver.efi is not a path below the INF's folder"),
    ("backslash between names", ("sub/Driver.ui", "sub\\Driver.ui"),
     r"line 16: sub\\Driver.ui is not a path below the INF's folder, with / between names"),
    ("unknown target", ("PE32|Driver.efi|*", "PE32|Driver.efi|FAST"),
     "line 13: 'FAST' is not a target"),
    ("a symbol file out of the folder", ("DISPOSABLE|Driver", "DISPOSABLE|../Driver"),
     "line 17: ../Driver.debug.efi is not a path below the INF's folder"),
    ("no [Defines]", (DEFINES, ""), r"^no \[Defines\] section$"),
    ("required key missing", ("  FILE_GUID      = 0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0\n", ""),
     r"^\[Defines\] lacks FILE_GUID$"),
    ("no binaries", (BINARIES, ""), r"^no file in a \[Binaries\] section$"),
    ("a [Binaries] section without files", (BINARIES, "[Binaries.X64]\n"),
     r"^no file in a \[Binaries\] section$"),
]


class InfReaderTest(unittest.TestCase):
    def test_module_written_to_the_grammar_reads_back(self):
        module = inf.read(VALID)
        self.assertEqual(module.defines, {
            "INF_VERSION": "0x0001001B", "BASE_NAME": "Driver",
            "FILE_GUID": "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0",
            "MODULE_TYPE": "DXE_RUNTIME_DRIVER", "VERSION_STRING": "1.0"})
        self.assertEqual(module.file_guid, uuid.UUID("0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0"))
        self.assertEqual(module.binaries, [
            inf.Binary("PE32", PurePosixPath("Driver.efi"), "*", "X64"),
            inf.Binary("DXE_DEPEX", PurePosixPath("Driver.depex"), "*", "X64"),
            inf.Binary("UI", PurePosixPath("sub/Driver.ui"), "RELEASE", "X64"),
            inf.Binary("DISPOSABLE", PurePosixPath("Driver.debug.efi"), "*", "X64")])

    def test_decimal_versions_read_back(self):
        for text in ("1", "2.3", "10.04", "0.0", "65535.999999"):
            with self.subTest(text):
                module = inf.read(VALID.replace("VERSION_STRING = 1.0", f"VERSION_STRING = {text}"))
                self.assertEqual(module.defines["VERSION_STRING"], text)

    def test_section_without_architecture_is_for_any(self):
        module = inf.read(VALID.replace("[Binaries.X64]", "[Binaries]"))
        self.assertEqual({binary.architecture for binary in module.binaries}, {"common"})

    def test_broken_modules_are_refused(self):
        for what, (old, new), error in BROKEN:
            self.assertIn(old, VALID, what)  # the case breaks what it says it breaks
            with self.subTest(what), self.assertRaisesRegex(inf.InfError, error):
                inf.read(VALID.replace(old, new, 1))


if __name__ == "__main__":
    unittest.main()
