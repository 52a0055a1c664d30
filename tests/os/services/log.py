# SPDX-License-Identifier: BSD-2-Clause-Patent
"""What the guest reported, read from its console: the services test module's lines (one per
call, with the status and every field returned), the init script's dump of variables and the
CMOS bytes it read."""

import dataclasses
import re

# "services-test: LABEL N CALL key=value ... word ..." after the kernel's time stamp.
_CALL = re.compile(r"services-test: (?P<label>\w+) (?P<n>\d+) (?P<call>\S+) (?P<rest>.*)$")
_VARIABLE = re.compile(r"os-test: (?P<name>\w+) =(?P<bytes>[0-9a-f ]*)$")
# "os-test: cmos 0x50 = 5a": the index as the host named it, the byte in hexadecimal.
_CMOS = re.compile(r"os-test: cmos (?P<index>0x[0-9a-f]+) = (?P<value>[0-9a-f]{2})$")


@dataclasses.dataclass
class CallResult:
    call: str
    fields: dict[str, int] = dataclasses.field(default_factory=dict)
    words: set[str] = dataclasses.field(default_factory=set)  # "returned", "unsupported", ...
    lines: list[str] = dataclasses.field(default_factory=list)  # as printed, for messages

    def __getitem__(self, name: str) -> int | None:
        return self.fields.get(name)

    @property
    def status(self) -> int | None:
        return self.fields.get("status")

    def describe(self) -> str:
        return " / ".join(self.lines) or f"{self.call}: no line"


def call_results(console: str, label: str) -> dict[int, CallResult]:
    """The results of the calls made by the module run named `label`, by call number."""
    results: dict[int, CallResult] = {}
    for line in console.splitlines():
        found = _CALL.search(line)
        if found is None or found["label"] != label:
            continue
        result = results.setdefault(int(found["n"]), CallResult(found["call"]))
        result.lines.append(found.group(0))
        for token in found["rest"].split():
            name, equals, value = token.partition("=")
            if equals:
                result.fields[name] = int(value, 0)
            else:
                result.words.add(token)
    return results


def variables(console: str) -> dict[str, bytes]:
    """The variables the guest printed from efivarfs: name -> bytes (attributes first)."""
    found = (_VARIABLE.search(line) for line in console.splitlines())
    return {match["name"]: bytes.fromhex(match["bytes"]) for match in found if match}


def cmos(console: str) -> dict[int, int]:
    """The CMOS bytes the guest printed: index -> the value last read there."""
    found = (_CMOS.search(line) for line in console.splitlines())
    return {int(match["index"], 16): int(match["value"], 16) for match in found if match}
