#!/usr/bin/env bash
# Packs the Windows release: BUILD_DIR/quillo-windows.zip holds a folder quillo/ with what
# scripts/windows-stage.sh stages (the programs, the bundled puzzle quillo-puzzle.txt, the
# puzzles/ folder and a README.txt). Unpacked anywhere, quillo.exe started from its folder (a
# double click does that) runs on the bundled puzzle.
# Usage: scripts/windows-zip.sh BUILD_DIR   (make windows-zip builds BUILD_DIR first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: scripts/windows-zip.sh BUILD_DIR}
[[ "$build" = /* ]] || build="$root/$build"
# shellcheck source=scripts/windows-stage.sh
source "$root/scripts/windows-stage.sh"

stage=$(mktemp -d)
trap 'rm -rf -- "$stage"' EXIT
mkdir -p "$stage/quillo"
stage_windows_release "$build" "$stage/quillo"

rm -f "$build/quillo-windows.zip"
(cd "$stage" && zip -q -r -X "$build/quillo-windows.zip" quillo)
echo "$build/quillo-windows.zip"
