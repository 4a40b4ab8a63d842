# What the Windows release holds, staged in a folder for the zip (scripts/windows-zip.sh) and
# the installer (scripts/windows-msi.sh) alike: the three programs without their symbols
# (which makes them a third of the size), the bundled puzzle quillo-puzzle.txt, the puzzles/
# folder and README.txt (data/windows/README.txt) with Windows line ends.
# Sourced; stage_windows_release BUILD_DIR FOLDER fills FOLDER, which must exist.
stage_windows_release() {
  local build=$1 folder=$2 root program
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  for program in quillo.exe quillo-generate.exe quillo-check.exe; do
    if [[ ! -f "$build/$program" ]]; then
      echo "$0: $build/$program is missing" >&2
      return 1
    fi
    cp "$build/$program" "$folder/"
    x86_64-w64-mingw32-strip "$folder/$program"
  done
  cp "$root/quillo-puzzle.txt" "$folder/"
  mkdir -p "$folder/puzzles"
  cp "$root"/puzzles/*.txt "$folder/puzzles/"
  sed 's/$/\r/' "$root/data/windows/README.txt" >"$folder/README.txt"
}
