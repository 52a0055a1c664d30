#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause-Patent
# A long fuzzing run: tools/fuzz.sh SECONDS [WORKERS]
#
# Builds the fuzz target (the fuzz preset: clang, libFuzzer, ASan and UBSan) and fuzzes for
# SECONDS with WORKERS processes (default 8), starting from the committed seed corpus and the
# corpus of earlier runs, which it keeps in build/fuzz/corpus/. Each finding is kept in
# build/fuzz/findings/ as the input that shows it, next to a .txt file with the decoded input
# and the invariant it breaks. Prints the inputs run, the coverage reached (edges) and the
# findings.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: tools/fuzz.sh SECONDS [WORKERS]}
workers=${2:-8}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
fuzzer=build/fuzz/tests/fuzz/chipset_fuzz
corpus=build/fuzz/corpus
findings=build/fuzz/findings
mkdir -p "$corpus" "$findings"
log=build/fuzz/run-$(date +%Y%m%d-%H%M%S).log

# Fork mode shares one corpus among the workers and goes on past a finding.
"$fuzzer" -fork="$workers" -ignore_crashes=1 -max_total_time="$seconds" -timeout=20 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
  "$corpus" tests/fuzz/corpus >"$log" 2>&1 || true

for input in "$findings"/crash-* "$findings"/timeout-* "$findings"/oom-*; do
  [[ -f $input && $input != *.txt ]] || continue
  [[ -f $input.txt ]] && continue
  "$fuzzer" -runs=1 "$input" 2>&1 |
    sed -n '/^--- finding/,/^--- end/p;/^==[0-9]*==ERROR/,/^SUMMARY/p;/runtime error/p' >"$input.txt" || true
done

echo "log: $log"
grep -E '^#[0-9]+: cov: ' "$log" | tail -1 || true
grep -E 'stat::number_of_executed_units|stat::average_exec_per_sec' "$log" || true
echo "corpus: $(find "$corpus" -type f | wc -l) inputs in $corpus"
shopt -s nullglob
described=("$findings"/*.txt)
echo "findings: ${#described[@]} in $findings"
for text in "${described[@]}"; do
  echo "  $(basename "${text%.txt}"): $(grep -m1 '^finding' "$text" || head -1 "$text")"
done
