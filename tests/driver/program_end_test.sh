#!/usr/bin/env bash
# Runs the built program where a run must end by itself: with no display, with puzzle files
# that cannot be read, and with command lines it answers without a window, each with standard
# input closed and with /dev/null. Every run must end within a bound, with exactly the expected
# status and report.
# Usage: program_end_test.sh PATH_TO_PROGRAM
set -uo pipefail

program=$(realpath -- "${1:?usage: $0 PATH_TO_PROGRAM}")
# The reader's fixtures, for a small valid puzzle (basic_4x3.txt).
fixtures=$(realpath -- "$(dirname -- "$0")/../reader/fixtures")
bound=30 # seconds; a run that needs this long is hung (the slowest streams a gigabyte)
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
failures=0

greeting=$'Welcome to the Quillo puzzle solver.\n'

# run NAME STDIN SETUP DRIVER [ARGUMENT...]: runs the program with the arguments in a fresh
# folder prepared by the SETUP command, with standard input closed ("closed") or from
# /dev/null ("null"), with no display and SDL_VIDEODRIVER set to DRIVER (empty: unset). Leaves
# out, err and status behind.
run() {
  local name=$1 input=$2 setup=$3 driver=$4
  shift 4
  dir="$scratch/$name-$input"
  mkdir -p -- "$dir"
  (cd "$dir" && eval "$setup") || {
    echo "FAIL $name: could not prepare the folder"
    failures=$((failures + 1))
    return 1
  }
  local -a environment=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)
  [[ -n "$driver" ]] && environment+=("SDL_VIDEODRIVER=$driver")
  if [[ "$input" == closed ]]; then
    (cd "$dir" && exec timeout -k 5 "$bound" "${environment[@]}" "$program" "$@" >out 2>err <&-)
  else
    (cd "$dir" && exec timeout -k 5 "$bound" "${environment[@]}" "$program" "$@" >out 2>err </dev/null)
  fi
  status=$?
  # Kept exactly, trailing line ends included.
  out=$(cat -- "$dir/out" && echo .) && out=${out%.}
  err=$(cat -- "$dir/err" && echo .) && err=${err%.}
}

fail() {
  echo "FAIL $1 (standard input $2): $3"
  echo "  status: $status"
  echo "  standard output: $(printf '%q' "$out")"
  echo "  standard error: $(printf '%q' "$err")"
  failures=$((failures + 1))
}

# expect NAME SETUP DRIVER OUT ERR [ARGUMENT...]: both kinds of standard input give status 0,
# exactly OUT on standard output and exactly ERR on standard error.
expect() {
  expect_status 0 "$@"
}

# expect_status STATUS NAME SETUP DRIVER OUT ERR [ARGUMENT...]: the same with another status.
expect_status() {
  local wantStatus=$1 name=$2 setup=$3 driver=$4 wantOut=$5 wantErr=$6 input
  shift 6
  for input in closed null; do
    run "$name" "$input" "$setup" "$driver" "$@" || continue
    if [[ $status -ne $wantStatus ]]; then
      fail "$name" "$input" "status $status (124 or 137: still running after ${bound} s)"
    elif [[ "$out" != "$wantOut" || "$err" != "$wantErr" ]]; then
      fail "$name" "$input" "expected output $(printf '%q' "$wantOut") and error $(printf '%q' "$wantErr")"
    else
      echo "ok   $name (standard input $input)"
    fi
  done
}

# With no display at all the window cannot open. That comes before the greeting; the report
# is one error line that names the display as the cause.
for input in closed null; do
  run no-display "$input" "cp -- '$fixtures/basic_4x3.txt' quillo-puzzle.txt" "" ||
    continue
  if [[ $status -ne 0 ]]; then
    fail no-display "$input" "status $status (124 or 137: still running after ${bound} s)"
  elif [[ -n "$out" || "$err" != "Error: "*$'\n' || "${err%$'\n'}" == *$'\n'* ||
    "${err,,}" != *display* ]]; then
    fail no-display "$input" "expected no output and one error line naming the display"
  else
    echo "ok   no-display (standard input $input)"
  fi
done

# SDL's dummy driver opens a window with no display, so the run goes on to the puzzle.
expect puzzle-is-a-directory "mkdir quillo-puzzle.txt" dummy "$greeting" \
  'Error: Cannot open the puzzle file "quillo-puzzle.txt": it is a directory'$'\n'
# Opens, but every read fails with EIO (nothing is mapped at address 0), even for root.
expect puzzle-cannot-be-read "ln -s /proc/self/mem quillo-puzzle.txt" dummy "$greeting" \
  'Error: quillo-puzzle.txt: error while reading the file: Input/output error'$'\n'
# A valid header, then a gigabyte of zero bytes without a line end (sparse: no disk used).
expect puzzle-of-a-gigabyte "printf '3 2\n0 0\n' >quillo-puzzle.txt && truncate -s +1G quillo-puzzle.txt" \
  dummy "$greeting" 'Error: quillo-puzzle.txt: expected 2 row lines starting at line 3, found 1'$'\n'

# A puzzle named on the command line is the one read, and the report names it as given.
expect given-puzzle-is-a-directory "cp -- '$fixtures/basic_4x3.txt' quillo-puzzle.txt && mkdir sub" \
  dummy "$greeting" 'Error: Cannot open the puzzle file "sub/": it is a directory'$'\n' sub/

# Answered before any window opens: with no display at all, a window would be an error.
usage=$'usage: quillo [--help] [--version] [--record FILE] [--explain] [PUZZLE]\n'
version=$("$program" --version </dev/null) || version="(--version failed)"
if [[ ! "$version" =~ ^quillo\ [0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "FAIL version line: $(printf '%q' "$version")"
  failures=$((failures + 1))
fi
expect_status 0 version "" "" "$version"$'\n' "" --version
help=$("$program" --help </dev/null && echo .) && help=${help%.}
if [[ "$help" != "$usage"$'\n'*$'\n' ]]; then
  echo "FAIL help text: $(printf '%q' "$help")"
  failures=$((failures + 1))
fi
expect_status 0 help "" "" "$help" "" --help
expect_status 2 unknown-option "" "" "" $'quillo: unknown option "--slow"\n'"$usage" --slow
expect_status 2 two-puzzles "" "" "" \
  $'quillo: one puzzle file at most, but "b.txt" follows "a.txt"\n'"$usage" a.txt b.txt

if [[ $failures -ne 0 ]]; then
  echo "$failures run(s) failed"
  exit 1
fi
