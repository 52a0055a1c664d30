#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Reads a board's folder, checks every setting in it, and writes what the build takes from it.

    board_settings.py --board DIR --hook-header reset/reset_hooks.h --hook-header rtc/rtc_hooks.h
                      --driver-dir reset --driver-dir rtc ... [--image]
                      --header OUT/board/board_settings.h --tests-header OUT/board/board_tests.h
                      --json OUT/board.json --cmake OUT/board.cmake

A board folder holds board.toml (the settings) and board_hooks.cpp (the board's own hooks and
the four hook lists). What is checked here is the form of each setting, the window's place, and
that every member of a hook list is a function the board defines or one of the driver's own
hooks (declared in the hook headers). Whether the repair defaults are a time the clock accepts
is left to the driver's own validation, which the build compiles right after this step.

The driver's hooks are looked for in the sources of the driver's folders: the files that define
them, with the board's source, are the ones the host build instruments (board.cmake's
CHIPSET_INSTRUMENTED_SOURCES), so that a hook the headers declare and no source defines is
refused rather than left out of the tests. With --image the [tests] table, which only the
tests read, is not read at all.

Exit status 1, with one line per fault naming the file and the setting, when anything is wrong;
nothing is written then. What the board may do but should know of (a reset list whose capsule
test is not first) is printed on the standard output, one line each. Outputs whose contents did
not change are left untouched, so that a new configure rebuilds nothing.

The steps are modules of their own: tools.board.settings reads and checks board.toml,
tools.board.hook_scan reads the C++, tools.board.writers writes the outputs, and
tools.board.records holds what they pass.
"""

import argparse
import sys
from collections.abc import Callable
from pathlib import Path

from tools.board import hook_scan, settings, writers
from tools.board.records import Board, Faults, Tests

CAPSULE_HOOK = "CapsulePendingHook"
CMOS_HEALTH_LIST = "CmosHealthHookList"


def read_board(board: Path, headers: list[Path], driver_dirs: list[Path],
               image: bool = False) -> tuple[Board | None, list[str]]:
    """The board's settings as the build uses them, or the lines of the faults found. For an
    image build (image), the settings only the tests read are left unread."""
    settings_path = board / settings.SETTINGS_FILE
    source = board / hook_scan.HOOKS_SOURCE
    for path in (settings_path, source):
        if not path.is_file():
            return None, [f"{path}: missing: a board folder holds {settings.SETTINGS_FILE} and "
                          f"{hook_scan.HOOKS_SOURCE}"]
    faults = Faults(settings_path)
    tables = settings.load(faults)
    if tables is None:
        return None, faults.lines
    settings.unknown_keys(faults, tables, image)
    if faults.lines:
        return None, faults.lines

    full_reset = settings.boolean(faults, "reset.full_reset", tables["reset"]["full_reset"])
    window_base = settings.window_base(faults, tables["window"]["base"])
    reset_guid = settings.guid(faults, "reset.platform_reset_guid",
                               tables["reset"]["platform_reset_guid"])
    notify_capacity = settings.integer(faults, "reset.notify_capacity",
                                       tables["reset"]["notify_capacity"], 1,
                                       settings.NOTIFY_CAPACITY_MAX)
    repair = settings.repair(faults, tables["repair"])
    firmware_file = settings.firmware_file(faults, tables["firmware_file"])
    hooks = Faults(source)
    lists = hook_scan.hook_lists(hooks, source, hook_scan.driver_hooks(headers))
    tests = None
    if CMOS_HEALTH_LIST in lists and not image:
        triggers = settings.health_triggers(
            faults, tables[settings.TESTS]["cmos_health_triggers"], lists[CMOS_HEALTH_LIST])
        tests = None if triggers is None else Tests(cmos_health_triggers=triggers)
    driver_sources, undefined = hook_scan.hook_sources(headers, driver_dirs)
    lines = faults.lines + hooks.lines + undefined
    if lines or full_reset is None or window_base is None or reset_guid is None or \
            notify_capacity is None or repair is None or firmware_file is None:
        return None, lines
    return Board(
        name=board.name,
        directory=board,
        settings_file=settings_path,
        hooks_source=source,
        window_base=window_base,
        platform_reset_guid=reset_guid,
        full_reset=full_reset,
        notify_capacity=notify_capacity,
        repair=repair,
        firmware_file=firmware_file,
        hook_lists=lists,
        tests=tests,
        instrumented_sources=[str(source)] + driver_sources,
    ), []


def notices(board: Board) -> list[str]:
    """What the board may do and its maker should know of: where the reset list leaves the
    capsule test, which ends a reset with a capsule pending in its capsule course."""
    path = board.hooks_source
    resets = board.hook_lists["ResetHookList"]
    if CAPSULE_HOOK not in resets:
        return [f"{path}: ResetHookList: no {CAPSULE_HOOK}: no capsule course at the hook; a "
                "warm reset with a capsule pending then prepares the capsule sleep on the warm "
                "path and returns, and a shutdown powers off without the capsule course"]
    before = resets[:resets.index(CAPSULE_HOOK)]
    if before:
        return [f"{path}: ResetHookList: {CAPSULE_HOOK} is not first: {', '.join(before)} "
                "run before it, so before the capsule course of a reset with a capsule pending"]
    return []


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--board", required=True, type=Path)
    parser.add_argument("--hook-header", action="append", default=[], type=Path)
    parser.add_argument("--driver-dir", action="append", required=True, type=Path)
    parser.add_argument("--image", action="store_true",
                        help="for the image build: leave the settings only the tests read")
    parser.add_argument("--header", type=Path)
    parser.add_argument("--tests-header", type=Path)
    parser.add_argument("--json", type=Path)
    parser.add_argument("--cmake", type=Path)
    args = parser.parse_args(argv)

    board, faults = read_board(args.board.resolve(), args.hook_header, args.driver_dir,
                               args.image)
    if board is None:
        print("\n".join(faults), file=sys.stderr)
        return 1
    for line in notices(board):
        print(line)
    outputs: list[tuple[Path | None, Callable[[Board], str]]] = [
        (args.header, writers.settings_header), (args.tests_header, writers.tests_header),
        (args.json, writers.as_json), (args.cmake, writers.as_cmake)]
    for path, make in outputs:
        if path is not None:
            writers.write_if_changed(path, make(board))
    return 0


if __name__ == "__main__":
    sys.exit(main())
