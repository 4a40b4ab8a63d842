#!/usr/bin/env bash
# Fails if any of the programs named loads a backend's library: SDL2 or SDL2_ttf, fontconfig,
# an X or Wayland client library, a Windows DLL, or emscripten's runtime. Prints each program's
# offending libraries, as ldd lists them.
# Usage: tests/link_check.sh PROGRAM...
set -euo pipefail

forbidden='libSDL2|libSDL2_ttf|libfontconfig|libX11|libxcb|libwayland|libdecor|gdi32|user32|winmm|kernel32|emscripten'
if [[ $# -eq 0 ]]; then
  echo "no programs to check" >&2
  exit 2
fi
failed=0
for program in "$@"; do
  libraries=$(ldd "$program") || { echo "$program: ldd failed" >&2; exit 2; }
  if found=$(grep -Ei "$forbidden" <<<"$libraries"); then
    echo "$program links a backend's libraries:"
    echo "$found"
    failed=1
  fi
done
if [[ $failed -eq 0 ]]; then
  echo "$# programs checked: none links a backend's libraries"
fi
exit $failed
