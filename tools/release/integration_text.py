#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Writes the release's INTEGRATION.md for the board being built: a template whose
placeholders name the values it states, filled from the board's board.json, the driver's
constants as its sources declare them and values the build gives, so that no value in the text
is typed twice. A placeholder is `{{NAME}}`: a number as hexadecimal (`0x70`, at least two
digits), `{{NAME:d}}` as a decimal, a GUID in registry form, a text as it stands. The board's
values are `board.` and their path in board.json (`board.firmware_file.guid`), with
`board.repair.date` and `board.repair.time` and each hook list as `hooks.LIST`. A placeholder
that names nothing known is refused.

    integration_text.py --template T.md.in --board board.json --source FILE ...
                        [--value NAME=VALUE ...] [--image IMAGE] --output INTEGRATION.md"""

import argparse
import json
import re
import sys
import uuid
from pathlib import Path
from typing import Any, Dict, List

from tools import pe_image
from tools.release import driver_constants
from tools.release.driver_constants import Value

PLACEHOLDER = re.compile(r"\{\{\s*(?P<name>[\w.()]+)\s*(?::(?P<format>d))?\s*\}\}")


class TemplateError(ValueError):
    """A template that names something nobody gives."""


def board_values(board: Dict[str, Any]) -> Dict[str, Value]:
    """The board's values by their placeholder names."""
    values: Dict[str, Value] = {}

    def flatten(prefix: str, item: Any) -> None:
        if isinstance(item, dict):
            for key, inner in item.items():
                flatten(f"{prefix}.{key}", inner)
        elif isinstance(item, bool):
            values[prefix] = "yes" if item else "no"
        elif isinstance(item, (int, str)):
            values[prefix] = item

    flatten("board", {key: board[key] for key in board
                      if key not in ("directory", "settings_file", "hooks_source", "tests",
                                     "hook_lists")})
    for key in ("platform_reset_guid",):
        values[f"board.{key}"] = uuid.UUID(board[key])
    values["board.firmware_file.guid"] = uuid.UUID(board["firmware_file"]["guid"])
    repair = board["repair"]
    values["board.repair.date"] = f"{repair['year']:04}-{repair['month']:02}-{repair['day']:02}"
    clock = (repair["hour"], repair["minute"], repair["second"])
    values["board.repair.time"] = ":".join(f"{part:02}" for part in clock)
    for hook_list, members in board["hook_lists"].items():
        named = ", ".join(f"`{member}`" for member in members)
        values[f"hooks.{hook_list}"] = named or "none (the list is empty)"
    return values


def shown(value: Value, form: "str | None") -> str:
    if isinstance(value, uuid.UUID):
        return str(value).upper()
    if isinstance(value, int):
        return str(value) if form == "d" else f"0x{value:02X}"
    return value


def fill(template: str, values: Dict[str, Value]) -> str:
    """The template with every placeholder replaced; all unknown names are refused at once."""
    unknown = sorted({found.group("name") for found in PLACEHOLDER.finditer(template)
                      if found.group("name") not in values})
    if unknown:
        raise TemplateError(f"the template names what nothing gives: {', '.join(unknown)}")
    return PLACEHOLDER.sub(
        lambda found: shown(values[found.group("name")], found.group("format")), template)


def given(pairs: List[str]) -> Dict[str, Value]:
    """NAME=VALUE pairs from the command line: a GUID, a number or a text."""
    values: Dict[str, Value] = {}
    for pair in pairs:
        name, _, text = pair.partition("=")
        try:
            values[name] = uuid.UUID(text)
        except ValueError:
            values[name] = int(text, 0) if re.fullmatch(r"0[xX][0-9A-Fa-f]+|\d+", text) else text
    return values


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--template", required=True, type=Path)
    parser.add_argument("--board", required=True, type=Path, help="the build's board.json")
    parser.add_argument("--source", action="append", default=[], type=Path,
                        help="a driver source whose constants the text may state")
    parser.add_argument("--value", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--image", type=Path, help="the image, whose ImageBase is image.base")
    parser.add_argument("--output", required=True, type=Path)
    args = parser.parse_args()
    values: Dict[str, Value] = dict(driver_constants.read(args.source))
    values.update(board_values(json.loads(args.board.read_text())))
    values.update(given(args.value))
    if args.image:
        values["image.base"] = pe_image.image_base(args.image.read_bytes())
    try:
        text = fill(args.template.read_text(), values)
    except TemplateError as error:
        print(f"integration text: {args.template}: {error}", file=sys.stderr)
        return 1
    args.output.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
