#!/usr/bin/env bash
# Runs the puzzle reader's fuzz target for a given time, from a seed corpus of the test
# fixtures and the bundled puzzles, and prints how many inputs it tried.
# Usage: scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: $0 BUILD_DIR SECONDS}
seconds=${2:?usage: $0 BUILD_DIR SECONDS}

# Seeds are copied afresh; what the fuzzer adds goes to the corpus, kept between runs. Any
# failing input is written to the artifacts folder and ends the run with an error.
rm -rf -- "$build/seeds"
mkdir -p -- "$build/seeds" "$build/corpus" "$build/artifacts"
cp -- tests/reader/fixtures/* puzzles/* quillo-puzzle.txt "$build/seeds/"

log="$build/fuzz.log"
status=0
# -timeout: one input taking this long is a hang; -rss_limit_mb: a bound far above what a
# puzzle of at most max_len bytes may need; -detect_leaks: any input after which mallocs and
# frees do not balance is checked for a leak.
"$build/fuzz/reader_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
  -max_len=4096 -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
  "$build/corpus" "$build/seeds" >"$log" 2>&1 || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
if [[ $status -ne 0 || -z "$runs" ]]; then
  tail -n 60 -- "$log"
  echo "The fuzz run failed (status $status); the full log is $log" >&2
  exit 1
fi
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
corpus=$(find "$build/corpus" -type f | wc -l)
echo "Fuzzed the puzzle reader for $seconds s: $runs executions ($rate per second), no fault;" \
  "corpus of $corpus inputs in $build/corpus"
