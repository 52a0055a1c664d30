# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The driver's constants as its C++ sources declare them, for text that states them: numbers
(`inline constexpr IoRegister8 CMOS_INDEX = {0x70};`, `CmosRegister RTC_CENTURY{0x32};`, an OR
of names declared before), GUIDs (`EFI_GUID Name = {0x..., 0x..., 0x..., {8 bytes}};`), UTF-16
strings (`CHAR16 Name[] = u"EfiTime";`) and the sizes of packed records
(`static_assert(sizeof(Record) == 16);`, as `sizeof(Record)`)."""

import re
import uuid
from pathlib import Path
from typing import Dict, List, Union

Value = Union[int, str, uuid.UUID]

_NUMBER = r"(?:0[xX][0-9A-Fa-f]+|\d+)(?:u|U)?"
_DECLARATION = re.compile(
    r"constexpr\s+[\w:]+\s+(?P<name>\w+)\s*(?:=\s*)?(?P<value>\{[^;]*\}|[^;{]+);")
_STRING = re.compile(r"CHAR16\s+(?P<name>\w+)\[\]\s*=\s*u\"(?P<text>[^\"]*)\";")
_SIZE = re.compile(r"static_assert\(sizeof\((?P<name>\w+)\)\s*==\s*(?P<size>\d+)\);")
_FIELD = r"\s*(" + _NUMBER + r")\s*,"
_GUID = re.compile(r"\{" + _FIELD * 3 + r"\s*\{([^}]*)\}\s*\}")


def _number(text: str) -> int:
    return int(text.rstrip("uU"), 0)


def _value(text: str, known: Dict[str, Value]) -> "Value | None":
    """A declaration's value, or None for one of another kind (a function, a record)."""
    text = " ".join(text.split())
    guid = _GUID.fullmatch(text)
    if guid:
        tail = [_number(part) for part in guid.group(4).split(",")]
        fields = [_number(guid.group(index)) for index in (1, 2, 3)]
        head = b"".join(field.to_bytes(width, "big") for field, width in zip(fields, (4, 2, 2)))
        return uuid.UUID(bytes=head + bytes(tail))
    text = text.strip("{} ")
    if re.fullmatch(_NUMBER, text):
        return _number(text)
    terms = [term.strip() for term in text.split("|")]
    if all(isinstance(known.get(term), int) for term in terms):
        total = 0
        for term in terms:
            value = known[term]
            assert isinstance(value, int)
            total |= value
        return total
    return None


def read(sources: List[Path]) -> Dict[str, Value]:
    """Every constant the files declare, by name; a name declared twice keeps its first."""
    known: Dict[str, Value] = {}
    for source in sources:
        text = Path(source).read_text()
        for found in _STRING.finditer(text):
            known.setdefault(found.group("name"), found.group("text"))
        for found in _SIZE.finditer(text):
            known.setdefault(f"sizeof({found.group('name')})", int(found.group("size")))
        for found in _DECLARATION.finditer(text):
            value = _value(found.group("value"), known)
            if value is not None:
                known.setdefault(found.group("name"), value)
    return known
