#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause-Patent
# Runs clang-tidy with the repository's .clang-tidy over the sources that go into the firmware
# image, with the image's own compiler flags (the image preset's compile_commands.json, which
# this configures in build/image), and fails on any finding. Run from anywhere in the tree.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_tidy=$(command -v clang-tidy-14 || command -v clang-tidy) ||
  { echo "check-tidy: clang-tidy not found (tools/install-dependencies.sh installs it)" >&2; exit 1; }

cmake --preset image >/dev/null
database=build/image/compile_commands.json

# The image's sources, the driver's (the board's hooks included) and the compiler support
# routines, from the database.
mapfile -t sources < <(python3 - "$database" "$PWD" <<'PYTHON'
import json, os, sys
root = sys.argv[2]
folders = ("driver", "reset", "rtc", "metronome", "platform", "boards")
files = {os.path.relpath(entry["file"], root) for entry in json.load(open(sys.argv[1]))}
print("\n".join(sorted(f for f in files if f.split(os.sep)[0] in folders)))
PYTHON
)
((${#sources[@]})) || { echo "check-tidy: no driver sources in $database" >&2; exit 1; }

# One process for all of them: it reports a finding in a shared header once, not once per
# source. Its count of the findings it suppressed elsewhere is left out.
set +e
"$clang_tidy" -p build/image --quiet "${sources[@]}" 2>&1 |
  grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$'
status=${PIPESTATUS[0]}
set -e
if ((status != 0)); then
  echo "check-tidy: findings above (.clang-tidy says which checks run and why)" >&2
  exit 1
fi
echo "check-tidy: ${#sources[@]} sources pass"
