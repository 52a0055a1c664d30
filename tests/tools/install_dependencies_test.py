#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause-Patent
"""tools/install-dependencies.sh's package lists, as --list prints them without installing: the
image's set holds the image build's tools and nothing of the test platform, the full set holds
both, and listing calls no package tool (stand-ins for apt and dpkg on PATH fail the run)."""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "tools" / "install-dependencies.sh"
PACKAGE_TOOLS = ("apt-get", "apt-cache", "apt", "dpkg-query", "dpkg")

# What the image preset's configure step and build run: CMake and Ninja, the board checker
# and the writers in Python, clang++ and lld-link.
IMAGE_BUILD = {"cmake", "ninja-build", "python3", "clang", "lld"}
# Only the tests use these: QEMU, OVMF, the kernel headers, the TPM, gdb, UEFIExtract, the
# host build's compiler and libraries.
TESTS_ONLY = {"qemu-system-x86", "ovmf", "swtpm", "gdb", "uefitool-cli", "g++", "libgtest-dev",
              "busybox-static"}


def listed(*options: str) -> list[str]:
    with tempfile.TemporaryDirectory() as stand_ins:
        for tool in PACKAGE_TOOLS:
            path = Path(stand_ins) / tool
            path.write_text(f"#!/bin/sh\necho '{tool} called' >&2\nexit 99\n")
            path.chmod(0o755)
        environment = dict(os.environ, PATH=f"{stand_ins}:{os.environ['PATH']}")
        run = subprocess.run([str(SCRIPT), *options, "--list"], env=environment,
                             capture_output=True, text=True, check=False)
    if run.returncode != 0 or run.stderr:
        raise AssertionError(f"--list {options} exited {run.returncode}: {run.stderr}")
    return run.stdout.split()


class PackageLists(unittest.TestCase):
    def test_image_only_is_the_image_build_and_nothing_of_the_tests(self) -> None:
        image = listed("--image-only")
        self.assertLessEqual(IMAGE_BUILD, set(image))
        self.assertFalse(TESTS_ONLY & set(image), image)
        self.assertFalse([name for name in image if name.startswith(("linux-", "qemu"))], image)
        self.assertEqual(len(image), len(set(image)), image)

    def test_full_set_holds_the_image_build_and_the_tests(self) -> None:
        full = listed()
        self.assertLessEqual(set(listed("--image-only")) | TESTS_ONLY, set(full))
        self.assertTrue([name for name in full if name.startswith("linux-headers-")], full)

    def test_unknown_option_refused(self) -> None:
        run = subprocess.run([str(SCRIPT), "--image"], capture_output=True, text=True,
                             check=False)
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertIn("usage", run.stderr)


if __name__ == "__main__":
    unittest.main()
