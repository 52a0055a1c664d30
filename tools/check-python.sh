#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause-Patent
# Fails, naming each place, when a Python file that git tracks breaks a rule of flake8 with the
# repository's .flake8 (which says the one rule it turns off, and why). Run from anywhere in
# the tree.
set -euo pipefail
cd "$(dirname "$0")/.."

flake8=$(command -v flake8) ||
  { echo "check-python: flake8 not found (tools/install-dependencies.sh installs it)" >&2; exit 1; }

mapfile -d '' sources < <(git ls-files -z -- '*.py')

"$flake8" "${sources[@]}"
echo "check-python: ${#sources[@]} files pass flake8 with .flake8"
