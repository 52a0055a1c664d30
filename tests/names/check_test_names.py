# SPDX-License-Identifier: BSD-2-Clause-Patent
"""Every CTest name of a build reads as a name.

A name is the same from one build and one build directory to the next, and fits on a terminal
line: it holds no value gtest printed (a parameter's print, struct bytes, pointers, a status as
a number) and no path, a parameterised case has a name of its own, and no name is longer than
LIMIT characters. Reads the names from `ctest -N --show-only=json-v1` of the build directory.
"""

import argparse
import json
import os
import re
import subprocess
import sys

LIMIT = 120

# What a printed value leaves in a name, and what each is.
PRINTED = [
    (re.compile(r"GetParam\(\)|TypeParam"), "a printed parameter"),
    (re.compile(r"\s"), "white space, as in a printed value"),
    (re.compile(r"-byte object|[<>{}]"), "printed bytes or a printed record"),
    # A value of up to 32 bits in hex names a case well (Type0x1FF); a longer one is an address.
    (re.compile(r"0x[0-9A-Fa-f]{9,}"), "a pointer"),
    # A tick count of 32 bits is a good name too; an error status in decimal has 19 digits.
    (re.compile(r"[0-9]{12,}"), "a long number, as a status printed as a number"),
]

# A parameterised case that gtest named by its index alone.
UNNAMED_CASE = re.compile(r"/[0-9]+$")

# A gtest case's name has at most two slashes, around its suite: Prefix/Suite.Test/Case.
MAX_SLASHES = 2


def complaints(name: str, paths: list[str]) -> list[str]:
    """What is wrong with one test name; empty where it is a good name."""
    found = [what for pattern, what in PRINTED if pattern.search(name)]
    slashes = name.count("/") > MAX_SLASHES or "//" in name or name[:1] == "/" or name[-1:] == "/"
    if slashes or any(path in name for path in paths):
        found.append("a path")
    if UNNAMED_CASE.search(name):
        found.append("a case named by its index: the instantiation has no name generator")
    if len(name) > LIMIT:
        found.append(f"{len(name)} characters, over {LIMIT}")
    return found


def check(names: list[str], paths: list[str]) -> list[str]:
    """One line per name at fault, and per name that is there twice."""
    lines = [f"{name}: {', '.join(found)}"
             for name in names if (found := complaints(name, paths))]
    seen: set[str] = set()
    for name in names:
        if name in seen:
            lines.append(f"{name}: named twice")
        seen.add(name)
    return lines


def listed_names(ctest: str, build_dir: str) -> list[str]:
    """The names CTest lists for the build directory."""
    listing = subprocess.run([ctest, "-N", "--show-only=json-v1", "--test-dir", build_dir],
                             check=True, capture_output=True, text=True).stdout
    return [test["name"] for test in json.loads(listing)["tests"]]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--ctest", required=True, help="the ctest program")
    parser.add_argument("--build-dir", required=True, help="the build directory listed")
    parser.add_argument("--path", action="append", default=[],
                        help="a machine path no name may hold (the source tree, the build)")
    args = parser.parse_args()
    names = listed_names(args.ctest, args.build_dir)
    if not names:
        print(f"{args.build_dir}: CTest lists no tests")
        return 1
    faults = check(names, args.path + [os.path.abspath(args.build_dir)])
    for line in faults:
        print(line)
    print(f"{len(names)} names, {len(faults)} at fault, the longest "
          f"{max(len(name) for name in names)} characters")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
