#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause-Patent
# Fails, naming each place, when a Python file that git tracks breaks a rule of Debian's mypy
# with the repository's mypy.ini (strict for the packages annotated throughout; what is looser
# is listed there with the reason). Run from anywhere in the tree.
set -euo pipefail
cd "$(dirname "$0")/.."

mypy=$(command -v mypy) ||
  { echo "check-types: mypy not found (tools/install-dependencies.sh installs it)" >&2; exit 1; }

mapfile -d '' sources < <(git ls-files -z -- '*.py')

# No cache: the check reads the tree as it is and leaves nothing in it.
"$mypy" --config-file mypy.ini --cache-dir=/dev/null "${sources[@]}"
echo "check-types: ${#sources[@]} files pass mypy with mypy.ini"
