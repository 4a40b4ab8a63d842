#!/usr/bin/env bash
# The examples check itself, on fixture documents: sessions that are as shown pass, whatever
# their fences, blanks, missing line ends, statuses and files left for later sessions; and each
# stale command, and a block never closed, is reported by its line, while the commands around
# it that are as shown are not. Then the figures check on its fixture: a figure that a session
# shows, or that stands in a measurement record, passes; any other is reported by its line.
# Usage: doc_examples_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=${1:?usage: $0 SOURCE_DIR BUILD_DIR}
build_dir=${2:?usage: $0 SOURCE_DIR BUILD_DIR}
check="$source_dir/tests/docs/doc_examples.sh"
fixtures="$source_dir/tests/docs/fixtures"
failures=0
fail() {
  echo "FAIL $1"
  printf '%s\n' "$2" | sed 's/^/  /'
  failures=$((failures + 1))
}

if report=$("$check" "$source_dir" "$build_dir" "$fixtures/sessions.md" 2>&1) &&
  [[ "$(tail -n 1 <<<"$report")" == "all 4 session(s) as shown" ]] &&
  ! grep -q '^FAIL' <<<"$report"; then
  echo "ok   sessions as shown pass"
else
  fail "sessions as shown" "$report"
fi

report=$("$check" "$source_dir" "$build_dir" "$fixtures/stale.md" 2>&1)
status=$?
reported=$(grep '^FAIL' <<<"$report")
expected="FAIL tests/docs/fixtures/stale.md:4: \$ echo one
FAIL tests/docs/fixtures/stale.md:9: \$ echo \$?
FAIL tests/docs/fixtures/stale.md:14: \$ printf 'x\\n'
FAIL tests/docs/fixtures/stale.md:17: a code block that is never closed"
if ((status == 1)) && [[ "$reported" == "$expected" ]] &&
  grep -qx -- '  -two' <<<"$report" && grep -qx -- '  +one' <<<"$report"; then
  echo "ok   stale sessions fail, each by its line, with the difference"
else
  fail "stale sessions (status $status)" "$report"
fi

# A document that is not there is a failure, not a pass with nothing checked.
if report=$("$check" "$source_dir" "$build_dir" "$fixtures/missing.md" 2>&1); then
  fail "a missing document passed" "$report"
else
  echo "ok   a missing document fails"
fi

figures="$source_dir/tests/docs/doc_figures.sh"
report=$("$figures" "$source_dir" "$fixtures/figures.md" 2>&1)
status=$?
reported=$(grep '^FAIL' <<<"$report" | sed 's/ is in no session.*//')
expected='FAIL tests/docs/fixtures/figures.md:11: "4.75 s"
FAIL tests/docs/fixtures/figures.md:15: "42 frames"
FAIL tests/docs/fixtures/figures.md:21: "9.5 s"
FAIL tests/docs/fixtures/figures.md:30: "2.5 minutes"'
if ((status == 1)) && [[ "$reported" == "$expected" ]]; then
  echo "ok   figures that no session shows fail, each by its line; shown and recorded ones pass"
else
  fail "figures (status $status)" "$report"
fi
if report=$("$figures" "$source_dir" "$fixtures/missing.md" 2>&1); then
  fail "the figures check passed a missing document" "$report"
else
  echo "ok   the figures check fails a missing document"
fi

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
