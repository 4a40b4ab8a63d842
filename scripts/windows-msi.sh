#!/usr/bin/env bash
# Builds the Windows installer, BUILD_DIR/quillo.msi, with wixl (Debian's msitools) from
# data/windows/quillo.wxs and what scripts/windows-stage.sh stages, with the programs' icon
# that the build made (BUILD_DIR/windows/quillo.ico). The version is the one in CMakeLists.txt
# and the publisher the build's QUILLO_PUBLISHER; --version gives another version (the
# installer tests make a later one to upgrade to), --output another file.
# Usage: scripts/windows-msi.sh BUILD_DIR [--version X.Y.Z] [--output FILE]
#   (make windows-msi builds BUILD_DIR first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: scripts/windows-msi.sh BUILD_DIR [--version X.Y.Z] [--output FILE]"
build=${1:?$usage}
shift
[[ "$build" = /* ]] || build="$PWD/$build"
version=$(sed -n 's/^project(quillo VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
output="$build/quillo.msi"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --version) version=${2:?$usage}; shift 2 ;;
    --output) output=${2:?$usage}; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
[[ "$output" = /* ]] || output="$PWD/$output"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "$0: not a version: $version" >&2; exit 2; }
publisher=$(sed -n 's/^QUILLO_PUBLISHER:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
[[ -n "$publisher" ]] || { echo "$0: $build is not a configured Windows build" >&2; exit 1; }
icon="$build/windows/quillo.ico"
[[ -f "$icon" ]] || { echo "$0: $icon is missing: build the programs first" >&2; exit 1; }
# shellcheck source=scripts/windows-stage.sh
source "$root/scripts/windows-stage.sh"

stage=$(mktemp -d)
trap 'rm -rf -- "$stage"' EXIT
stage_windows_release "$build" "$stage"
cp "$icon" "$stage/quillo.ico"
cp "$root/data/windows/quillo.wxs" "$stage/"
# The puzzles of puzzles/, whatever they are, as one component; the first file stands for it.
{
  echo '<Include>'
  echo '  <Component Id="Puzzles" Guid="*">'
  keypath=' KeyPath="yes"'
  number=0
  for puzzle in "$stage"/puzzles/*.txt; do
    name=$(basename "$puzzle")
    number=$((number + 1))
    echo "    <File Id=\"puzzle_$number\" Name=\"$name\" Source=\"puzzles/$name\"$keypath/>"
    keypath=''
  done
  echo '    <RemoveFolder Id="RemovePuzzlesFolder" On="uninstall"/>'
  echo '  </Component>'
  echo '</Include>'
} >"$stage/puzzles.wxi"

(cd "$stage" && wixl --arch x64 --define "Version=$version" --define "Publisher=$publisher" \
  --define Icon=quillo.ico --includedir . --output "$output" quillo.wxs)

# What wixl cannot write, patched into the package with msitools' msibuild:
# - the upgrade row includes its maximum, the version being installed (Attributes 513:
#   migrate features, include the maximum; wixl ignores AllowSameVersionUpgrades and
#   IncludeMaximum), so that another build of the same version replaces the one installed
#   instead of installing beside it. The row's Attributes is part of its key, so the table is
#   written anew;
# - QUILLO_PROGRAMS_FOLDER is the user's programs folder where it is there before the install
#   (wixl has no DirectorySearch), and the component that removes that folder is installed
#   only where it is not there or an installed Quillo made it: a folder the user had before
#   stays when Quillo goes.
msiinfo export "$output" Upgrade |
  awk -F '\t' -v OFS='\t' 'NR > 3 && $7 ~ /^WIX_UPGRADE_DETECTED\r?$/ { $5 = 513 } 1' \
    >"$stage/Upgrade.idt"
printf '%s\r\n' $'Signature_\tParent\tPath\tDepth' $'s72\tS72\tS255\tI2' \
  $'DrLocator\tSignature_\tParent\tPath' $'ProgramsFolderBefore\t\t[LocalAppDataFolder]Programs\t0' \
  >"$stage/DrLocator.idt"
msibuild "$output" -i "$stage/Upgrade.idt"
msibuild "$output" -i "$stage/DrLocator.idt"
msibuild "$output" -q "INSERT INTO AppSearch (Property, Signature_) VALUES ('QUILLO_PROGRAMS_FOLDER', 'ProgramsFolderBefore')"
msibuild "$output" -q "UPDATE Component SET Condition = 'NOT QUILLO_PROGRAMS_FOLDER OR QUILLO_MADE_PROGRAMS_FOLDER' WHERE Component = 'UserProgramsFolder'"
# Each patch must have found its row: a wixl that names them otherwise fails here.
upgrade=$(msiinfo export "$output" Upgrade)
components=$(msiinfo export "$output" Component)
if ! grep -q $'\t513\t\tWIX_UPGRADE_DETECTED' <<<"$upgrade" ||
  ! grep -q $'^UserProgramsFolder\t.*\tNOT QUILLO_PROGRAMS_FOLDER OR QUILLO_MADE_PROGRAMS_FOLDER\t' <<<"$components"; then
  echo "$0: the installer's upgrade row or the programs folder's condition was not patched:" >&2
  printf '%s\n' "$upgrade" "$components" >&2
  exit 1
fi
echo "$output"
