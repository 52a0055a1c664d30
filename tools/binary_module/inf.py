# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Reads the INF of an EDK II binary module: a [Defines] section of KEY = VALUE lines and
[Binaries] sections (with or without an architecture) of <SectionFileType>|<FilePath>[|<Target>]
lines (DISPOSABLE in place of the section file type for a file no section takes), '#' starting a
comment anywhere on a line. Every line is held to that grammar and every
value to its form; the first one that breaks it is refused with its line number. It reads the
part of the INF grammar a prebuilt module uses, no more: a section or a [Defines] key outside
it is refused too, so that a misspelt key cannot pass unnoticed."""

import dataclasses
import re
import uuid
from pathlib import PurePosixPath

SECTION_HEADER = re.compile(r"\[\s*([A-Za-z]+)(?:\.([A-Za-z0-9]+))?\s*\]")
DEFINE = re.compile(r"([^=\s]+)\s*=\s*(.*)")
KEY = re.compile(r"[A-Z][A-Z0-9_]*")

# A hex version with major and minor in the high and low halves, or decimal MAJOR.MINOR.
INF_VERSION = re.compile(r"0x[0-9A-Fa-f]{8}|[0-9]+\.[0-9]+")
REGISTRY_GUID = re.compile(r"[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-"
                           r"[0-9A-Fa-f]{12}")
BASE_NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
# The module's own version: a major number (changed when the module is no longer backward
# compatible) and, after one point, a minor one (changed with any change of the binary). A
# longer text, such as 2.3-rc1, belongs to the firmware file's version section, which the
# platform's FDF gives.
DECIMAL_VERSION = re.compile(r"[0-9]+(?:\.[0-9]+)?")
DECIMAL_VERSION_IN_WORDS = "a decimal version: digits, or digits . digits (2, 2.3)"
# The [Defines] values that have a form of their own, and the form in words.
VALUE_FORMS = {"INF_VERSION": (INF_VERSION, "a version, 0x0001001B or 1.27"),
               "FILE_GUID": (REGISTRY_GUID, "a GUID in registry format, 8-4-4-4-12 hex digits"),
               "BASE_NAME": (BASE_NAME, "a name of letters, digits and _"),
               "VERSION_STRING": (DECIMAL_VERSION, DECIMAL_VERSION_IN_WORDS)}
MODULE_TYPES = {"SEC", "PEI_CORE", "PEIM", "DXE_CORE", "DXE_DRIVER", "DXE_RUNTIME_DRIVER",
                "DXE_SMM_DRIVER", "SMM_CORE", "UEFI_DRIVER", "UEFI_APPLICATION", "BASE",
                "USER_DEFINED"}
REQUIRED_DEFINES = ("INF_VERSION", "BASE_NAME", "FILE_GUID", "MODULE_TYPE")
DEFINES = REQUIRED_DEFINES + ("VERSION_STRING",)

SECTION_FILE_TYPES = {"PE32", "PIC", "TE", "DXE_DEPEX", "PEI_DEPEX", "SMM_DEPEX", "UI", "VER",
                      "RAW", "BIN", "FV"}
# A file the module's tools generated and the platform's build does not consume (a symbol
# file): it travels with the module and goes into no section.
DISPOSABLE = "DISPOSABLE"
FILE_TYPES = SECTION_FILE_TYPES | {DISPOSABLE}
TARGETS = {"*", "DEBUG", "RELEASE"}
ARCHITECTURES = {"common", "IA32", "X64", "EBC", "ARM", "AARCH64"}
ANY_ARCHITECTURE = "common"


class InfError(ValueError):
    """A line, or a whole file, that breaks the INF grammar."""


@dataclasses.dataclass(frozen=True)
class Binary:
    """One file of a [Binaries] section."""
    file_type: str  # the section file type (PE32, DXE_DEPEX, UI, ...) or DISPOSABLE
    path: PurePosixPath  # relative to the INF
    target: str  # "*" when the line names none
    architecture: str  # ANY_ARCHITECTURE for a [Binaries] section without one


@dataclasses.dataclass(frozen=True)
class Inf:
    defines: dict[str, str]
    binaries: list[Binary]

    @property
    def file_guid(self) -> uuid.UUID:
        return uuid.UUID(self.defines["FILE_GUID"])


def read(text: str) -> Inf:
    """The module the INF text describes; raises InfError at the first rule broken."""
    defines: dict[str, str] = {}
    binaries: list[Binary] = []
    seen: set[Section] = set()
    section: Section | None = None
    for number, line in enumerate(text.splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        try:
            if line.startswith("["):
                section = _section(line, seen)
            elif section is None:
                raise InfError("a line before the first section header")
            elif section[0] == "Defines":
                _define(line, defines)
            else:
                binaries.append(_binary(line, section[1]))
        except InfError as error:
            raise InfError(f"line {number}: {error}") from None
    if ("Defines", ANY_ARCHITECTURE) not in seen:
        raise InfError("no [Defines] section")
    missing = [key for key in REQUIRED_DEFINES if key not in defines]
    if missing:
        raise InfError(f"[Defines] lacks {', '.join(missing)}")
    if not binaries:
        raise InfError("no file in a [Binaries] section")
    return Inf(defines, binaries)


# A section header: its name and its architecture.
Section = tuple[str, str]


def _section(line: str, seen: set[Section]) -> Section:
    header = SECTION_HEADER.fullmatch(line)
    if not header:
        raise InfError(f"{line!r} is not a section header [Name] or [Name.Arch]")
    name, architecture = header.groups()
    if name not in ("Defines", "Binaries"):
        raise InfError(f"[{name}] is not a section of a binary module (Defines, Binaries)")
    if name == "Defines" and architecture:
        raise InfError("[Defines] takes no architecture")
    if architecture and architecture not in ARCHITECTURES:
        raise InfError(f"{architecture} is not an architecture "
                       f"({', '.join(sorted(ARCHITECTURES))})")
    section = (name, architecture or ANY_ARCHITECTURE)
    if section in seen:
        raise InfError(f"{line} appears a second time")
    seen.add(section)
    return section


def _define(line: str, defines: dict[str, str]) -> None:
    define = DEFINE.fullmatch(line)
    if not define:
        raise InfError(f"{line!r} is not KEY = VALUE")
    key, value = define.groups()
    if not KEY.fullmatch(key):
        raise InfError(f"{key!r} is not a key (capitals, digits and _)")
    if key not in DEFINES:
        raise InfError(f"{key} is not a [Defines] key of a binary module ({', '.join(DEFINES)})")
    if key in defines:
        raise InfError(f"{key} is given twice")
    if not value:
        raise InfError(f"{key} has no value")
    form, in_words = VALUE_FORMS.get(key, (None, None))
    if form and not form.fullmatch(value):
        raise InfError(f"{key} = {value} is not {in_words}")
    if key == "MODULE_TYPE" and value not in MODULE_TYPES:
        raise InfError(f"MODULE_TYPE = {value} is not a module type "
                       f"({', '.join(sorted(MODULE_TYPES))})")
    defines[key] = value


def _binary(line: str, architecture: str) -> Binary:
    fields = [field.strip() for field in line.split("|")]
    if len(fields) not in (2, 3):
        raise InfError(f"{line!r} is not <SectionFileType>|<FilePath>[|<Target>]")
    file_type, path = fields[:2]
    target = fields[2] if len(fields) == 3 else "*"
    if file_type not in FILE_TYPES:
        raise InfError(f"{file_type!r} is not a section file type nor {DISPOSABLE} "
                       f"({', '.join(sorted(FILE_TYPES))})")
    if not path:
        raise InfError(f"{file_type} names no file")
    if "\\" in path or path.startswith("/") or ".." in PurePosixPath(path).parts:
        raise InfError(f"{path} is not a path below the INF's folder, with / between names")
    if target not in TARGETS:
        raise InfError(f"{target!r} is not a target ({', '.join(sorted(TARGETS))})")
    return Binary(file_type, PurePosixPath(path), target, architecture)
