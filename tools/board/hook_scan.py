# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The C++ the board checker reads, as far as it needs to: the hook lists and the functions a
board's source defines, the hooks the driver's headers declare, and the driver's sources that
define them. Comments are dropped first, so that a name in one is never taken for code."""

import re
from pathlib import Path

from tools.board.records import Faults

HOOKS_SOURCE = "board_hooks.cpp"

# The hook lists a board defines, with the type of their members.
HOOK_LISTS = {
    "ResetHookList": "RESET_HOOK",
    "PreSleepHookList": "PRE_SLEEP_HOOK",
    "RtcInitHookList": "RTC_INIT_HOOK",
    "CmosHealthHookList": "CMOS_HEALTH_HOOK",
}

COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
LIST = r"\bconst\s+{type}\s+{name}\s*\[\s*\]\s*=\s*\{{([^{{}}]*)\}}\s*;"
DEFINITION = re.compile(r"\b([A-Za-z_]\w*)\s*\([^()]*\)\s*(?:noexcept\s*)?\{")
DECLARATION = re.compile(r"\b([A-Za-z_]\w*)\s*\([^()]*\)\s*;")
IDENTIFIER = re.compile(r"^[A-Za-z_]\w*$")


def without_comments(text: str) -> str:
    return COMMENT.sub(" ", text)


def declared(header: Path) -> set[str]:
    """The functions a header declares."""
    return set(DECLARATION.findall(without_comments(header.read_text())))


def driver_hooks(headers: list[Path]) -> set[str]:
    """The functions the driver's hook headers declare: the hooks a board may name."""
    names: set[str] = set()
    for header in headers:
        names |= declared(header)
    return names


def hook_sources(headers: list[Path], driver_dirs: list[Path]) -> tuple[list[str], list[str]]:
    """The driver's sources that define the hooks its headers declare, and the faults of the
    hooks that none defines: a hook defined elsewhere (in a header, or in the access layer,
    which the instrumentation leaves out) would run unseen by the tests."""
    defined: dict[str, set[Path]] = {}
    for folder in driver_dirs:
        for source in sorted(Path(folder).glob("*.cpp")):
            for name in DEFINITION.findall(without_comments(source.read_text())):
                defined.setdefault(name, set()).add(source)
    sources: set[Path] = set()
    faults: list[str] = []
    for header in headers:
        for hook in sorted(declared(header)):
            if hook in defined:
                sources |= defined[hook]
            else:
                folders = ", ".join(f"{Path(folder).name}/" for folder in driver_dirs)
                faults.append(f"{header}: {hook}: declared as a driver hook, but no source of "
                              f"{folders} defines it (the host build instruments only those, "
                              "for the tests to see the hook run)")
    return sorted(str(source) for source in sources), faults


def hook_lists(faults: Faults, source: Path, provided: set[str]) -> dict[str, list[str]]:
    """The board's hook lists that are well formed, each member by name, in order; what is
    wrong with the others is added to the faults."""
    text = without_comments(source.read_text())
    defined = set(DEFINITION.findall(text))
    lists = {}
    for name, member_type in HOOK_LISTS.items():
        found = re.findall(LIST.format(type=member_type, name=name), text)
        if len(found) != 1:
            faults.add(name, f"must be defined once, as const {member_type} {name}[] = {{..., "
                       f"nullptr}}; found {len(found)}")
            continue
        members = [member.strip() for member in found[0].split(",")]
        if members and members[-1] == "":
            members.pop()  # a trailing comma
        if not members or members[-1] != "nullptr":
            faults.add(name, "must end with nullptr")
            continue
        members.pop()
        for member in members:
            if not IDENTIFIER.match(member) or member in ("nullptr", "NULL"):
                faults.add(name, f"{member!r} is not the name of a hook (a null member would "
                           "end the list there)")
            elif member not in defined and member not in provided:
                faults.add(name, f"names {member}, which the board does not define and the "
                           f"driver does not provide ({', '.join(sorted(provided))})")
        lists[name] = members
    return lists
