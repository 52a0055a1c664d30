#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause-Patent
# The test command's short fuzzing run: FUZZER for SECONDS from the committed corpus, with a
# fixed seed, its new inputs and any finding kept in a directory of its own under RUNS.
# Fails on any finding, printing the finding's description; skips (77) without the fuzzer.
set -euo pipefail
fuzzer=$1 seeds=$2 runs=$3 seconds=$4

if [[ ! -x $fuzzer ]]; then
  echo "no fuzz target at $fuzzer (the fuzz build needs clang and libclang-rt-14-dev)"
  exit 77
fi
mkdir -p "$runs"
run=$(mktemp -d "$runs/run.XXXXXX")
mkdir "$run/corpus" "$run/findings"

status=0
"$fuzzer" -seed=1 -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$run/findings/" "$run/corpus" "$seeds" \
  >"$run/log" 2>&1 || status=$?
grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::average_exec_per_sec)' "$run/log" || true
if ((status != 0)); then
  sed -n '/^--- finding/,/^--- end/p;/^==[0-9]*==ERROR/,/^SUMMARY/p' "$run/log"
  echo "finding kept in $run/findings/"
  exit 1
fi
rm -rf "$run"
