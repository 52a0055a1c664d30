#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause-Patent
# Fails, naming each place, when a C or C++ source that git tracks differs from what
# clang-format makes of it with the repository's .clang-format. Run from anywhere in the
# tree; `clang-format -i FILE` mends a file it names.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=$(command -v clang-format-14 || command -v clang-format) ||
  { echo "check-format: clang-format not found (tools/install-dependencies.sh installs it)" >&2; exit 1; }

# The kernel module of the operating-system tests is built by kbuild against the kernel's
# headers and is written in the kernel's own style, not ours.
mapfile -d '' sources < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' \
  ':!:tests/os/module/*.c')

"$clang_format" --dry-run -Werror --style=file "${sources[@]}"
echo "check-format: ${#sources[@]} files formatted as .clang-format says"
