#!/usr/bin/env bash
# Packs the Windows release: BUILD_DIR/quillo-windows.zip holds quillo.exe, quillo-generate.exe,
# quillo-check.exe, the bundled puzzle quillo-puzzle.txt, the puzzles/ folder and a README.txt
# with Windows line ends. Unpacked anywhere, quillo.exe started from its folder (a double click
# does that) runs on the bundled puzzle.
# Usage: scripts/windows-zip.sh BUILD_DIR   (make windows-zip builds BUILD_DIR first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: scripts/windows-zip.sh BUILD_DIR}
[[ "$build" = /* ]] || build="$root/$build"
for program in quillo.exe quillo-generate.exe quillo-check.exe; do
  [[ -f "$build/$program" ]] || { echo "windows-zip: $build/$program is missing" >&2; exit 1; }
done

stage=$(mktemp -d)
trap 'rm -rf -- "$stage"' EXIT
folder="$stage/quillo"
mkdir -p "$folder"
cp "$build/quillo.exe" "$build/quillo-generate.exe" "$build/quillo-check.exe" "$folder/"
# Without their symbols the programs are a third of the size.
x86_64-w64-mingw32-strip "$folder"/*.exe
cp "$root/quillo-puzzle.txt" "$folder/"
cp -r "$root/puzzles" "$folder/puzzles"
sed 's/$/\r/' >"$folder/README.txt" <<'TEXT'
Quillo
======

Quillo solves a puzzle: a grid of characters with a start cell, in which a walk of single
steps north, east, south or west spells the Roman numerals from I to XL, each after a blank.

Running it
----------
Double-click quillo.exe. It reads the puzzle from quillo-puzzle.txt in the folder it is
started in (a double click starts it in its own) and shows the board in a window. Click in the window to start the search: the board shows every
step of it, and a solution found is played back cell by cell while the console spells it.
Press Enter in the console to close it at the end. Closing the board's window ends the run
at any moment.

To solve another puzzle, put it in the folder as quillo-puzzle.txt (the folder puzzles\ holds
a few), or start quillo.exe from a command prompt in the folder that holds one.

The tools
---------
quillo-generate.exe COLS ROWS [--seed N] [--seconds S]   writes a new puzzle to the console
quillo-check.exe [--walk] [--json] PUZZLE...             says whether puzzles can be solved

For example, in a command prompt in this folder:

  quillo-generate.exe 12 8 --seed 7 > quillo-puzzle.txt
  quillo-check.exe quillo-puzzle.txt

Nothing is installed: the programs need no other file, and deleting the folder removes them.
TEXT

rm -f "$build/quillo-windows.zip"
(cd "$stage" && zip -q -r -X "$build/quillo-windows.zip" quillo)
echo "$build/quillo-windows.zip"
