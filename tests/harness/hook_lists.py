# SPDX-License-Identifier: BSD-2-Clause-Patent
"""The board's hook lists as board.json names them, for the scenarios whose behaviour needs one
of the driver's own hooks: such a scenario expects what the board's order shows, or is skipped,
with the list and the hook, on a board that does not list the hook."""

import dataclasses
import json
from collections.abc import Iterable
from pathlib import Path


class NotListed(Exception):
    """The board does not list a driver hook the scenario needs; the text says which."""


@dataclasses.dataclass(frozen=True)
class ResetCode:
    """A reset type's POST code, which ResetPostCodeHook shows where the board lists it; in a
    course that the driver's capsule test ends (which then needs the board to list it), only
    where ResetPostCodeHook comes before that test."""

    reset_type: int
    ended_by_capsule_test: bool = False


@dataclasses.dataclass(frozen=True)
class HookLists:
    lists: dict[str, tuple[str, ...]]

    def lists_hook(self, hook_list: str, hook: str) -> bool:
        return hook in self.lists[hook_list]

    def require(self, hook_list: str, hook: str) -> None:
        """Ends the scenario as skipped where the board does not list `hook`."""
        if not self.lists_hook(hook_list, hook):
            raise NotListed(f"the board's {hook_list} does not list {hook}")

    def post_codes(self, parts: Iterable[bytes | ResetCode]) -> bytes:
        """The POST codes of a run whose resets show `parts` in turn: the driver's own codes
        as they are, each ResetCode as the board's reset list shows it."""
        codes = b""
        for part in parts:
            if isinstance(part, bytes):
                codes += part
            elif self._shows(part):
                codes += bytes([part.reset_type])
        return codes

    def _shows(self, code: ResetCode) -> bool:
        resets = self.lists["ResetHookList"]
        if code.ended_by_capsule_test:
            self.require("ResetHookList", "CapsulePendingHook")
        if "ResetPostCodeHook" not in resets:
            return False
        return (not code.ended_by_capsule_test or
                resets.index("ResetPostCodeHook") < resets.index("CapsulePendingHook"))


def load(path: str | Path) -> HookLists:
    """The hook lists of the board that board.json at `path` describes."""
    found = json.loads(Path(path).read_text())["hook_lists"]
    return HookLists({name: tuple(members) for name, members in found.items()})
