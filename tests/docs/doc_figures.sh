#!/usr/bin/env bash
# Checks that every measured figure in the project's documents is one a test keeps true: it
# stands in what a terminal session of the same document shows a command printing (the
# sessions that doc_examples.sh runs), or in a measurement record, a part of the document that
# begins with a line "<!-- measured: HOW -->" (HOW says which command measured it, where) and
# runs to the next heading.
#
# A figure is a number with its unit, in the prose and the tables (fenced blocks and `code`
# are left alone): any number of bytes, frames, packages, minutes or hours, and a time (ms, s),
# a size (kB, MB, GB) or a share (%) written with decimals or thousands (22.96 s, 1,200 ms,
# 2.7 MB). Whole seconds, milliseconds, megabytes and per cent (a pause of 20 ms, the 1 s
# wait, a page held under 1 MB) are the program's own settings and the tests' bounds, which
# the tests hold, not measurements. A figure is looked for on one line: one broken across two
# lines is not seen.
#
# Usage: doc_figures.sh SOURCE_DIR [DOCUMENT...]
#   Without DOCUMENTs: README.md, CONTRIBUTING.md and every .md file under docs/.
set -uo pipefail

source_dir=$(cd "${1:?usage: $0 SOURCE_DIR [DOCUMENT...]}" && pwd) || exit 2
shift
documents=("$@")
if [[ ${#documents[@]} -eq 0 ]]; then
  for document in README.md CONTRIBUTING.md; do
    [[ -f "$source_dir/$document" ]] && documents+=("$source_dir/$document")
  done
  if [[ -d "$source_dir/docs" ]]; then
    while IFS= read -r -d '' document; do
      documents+=("$document")
    done < <(find "$source_dir/docs" -name '*.md' -type f -print0 | LC_ALL=C sort -z)
  fi
fi

failures=0
for document in "${documents[@]}"; do
  shown=$document
  [[ "$shown" == "$source_dir"/* ]] && shown=${shown#"$source_dir"/}
  if [[ ! -f "$document" ]]; then
    echo "FAIL $shown: no such file"
    failures=$((failures + 1))
    continue
  fi
  report=$(LC_ALL=C.UTF-8 awk -v name="$shown" '
    function figures(text, number, line,   rest, found, value) {
      rest = text
      while (match(rest, /[0-9][0-9,]*(\.[0-9]+)? ?(ms|s|seconds|minutes|hours|kB|KB|MB|GB|bytes|frames|packages|%)/)) {
        found = substr(rest, RSTART, RLENGTH)
        before = RSTART > 1 ? substr(rest, RSTART - 1, 1) : ""
        after = substr(rest, RSTART + RLENGTH, 1)
        rest = substr(rest, RSTART + RLENGTH)
        # Part of a longer word or number (v1.2s, x86_64, 3.10.2), or not a figure.
        if (before ~ /[A-Za-z0-9_.]/ || after ~ /[A-Za-z0-9_]/) continue
        value = found
        unit = found
        sub(/^[0-9.,]+ ?/, "", unit)
        # Whole numbers of these are settings of the program and bounds of the tests.
        if (unit ~ /^(ms|s|seconds|kB|KB|MB|GB|%)$/ && value !~ /[.,]/) continue
        count++
        figure[count] = value
        where[count] = number
      }
    }
    BEGIN { fence = ""; session = 0; measured = 0; outputs = "\n" }
    {
      line = $0
      if (fence != "") {
        if (line ~ "^ ? ? ?" fence "+ *$") { fence = ""; session = 0; next }
        if (first) { first = 0; session = (line ~ /^\$ /) }
        if (session && line !~ /^\$ /) outputs = outputs line "\n"
        next
      }
      if (match(line, /^ ? ? ?(```+|~~~+)/)) {
        fence = substr(line, RSTART, RLENGTH); sub(/^ +/, "", fence)
        fence = substr(fence, 1, 3)
        first = 1
        next
      }
      if (line ~ /^#/) measured = 0
      if (line ~ /^<!-- measured: .* -->$/) { measured = 1; next }
      if (measured) next
      # Inline code is left alone, as are link targets.
      gsub(/`[^`]*`/, "", line)
      gsub(/\]\([^)]*\)/, "]", line)
      figures(line, NR)
    }
    END {
      for (i = 1; i <= count; i++) {
        if (index(outputs, figure[i]) == 0)
          printf "FAIL %s:%d: \"%s\" is in no session'"'"'s output and no measurement record\n", name, where[i], figure[i]
      }
    }' "$document") || {
    echo "FAIL $shown: could not be read"
    failures=$((failures + 1))
    continue
  }
  if [[ -n "$report" ]]; then
    echo "$report"
    failures=$((failures + 1))
  else
    echo "ok   $shown"
  fi
done
if ((failures)); then
  echo "$failures document(s) with figures that no test keeps true"
  exit 1
fi
echo "every figure of ${#documents[@]} document(s) is shown by a session or is a measurement record"
