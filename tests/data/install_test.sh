#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks what landed there: exactly the expected
# files, a desktop entry, AppStream metadata and manual pages that their own checkers accept,
# the version everywhere, an icon PNG that is the SVG's rendering, installed programs that run,
# and an uninstall that takes all of it away again. The build's own install_manifest.txt (from
# a real make install) is put back afterwards.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR PREFIX BINDIR VERSION
set -uo pipefail

build=${1:?usage: $0 BUILD_DIR SOURCE_DIR PREFIX BINDIR VERSION}
source=$2
prefix=$3
bindir=$4
version=$5
scratch=$(mktemp -d)
manifest="$build/install_manifest.txt"
saved=""
if [[ -e "$manifest" ]]; then
  saved="$scratch/saved-manifest"
  cp -p -- "$manifest" "$saved"
fi
restore() {
  if [[ -n "$saved" ]]; then
    cp -p -- "$saved" "$manifest"
  else
    rm -f -- "$manifest"
  fi
  rm -rf -- "$scratch"
}
trap restore EXIT
root="$scratch/root"
top="$root$prefix"
failures=0

fail() {
  echo "FAIL $1"
  [[ -n "${2:-}" ]] && printf '%s\n' "$2" | sed 's/^/  /'
  failures=$((failures + 1))
}
ok() { echo "ok   $1"; }

if ! log=$(DESTDIR="$root" cmake --install "$build" 2>&1); then
  fail "cmake --install" "$log"
  exit 1
fi
ok "cmake --install into a scratch DESTDIR"

# Exactly these files, and nothing outside the prefix.
expected=(
  "$bindir/quillo" "$bindir/quillo-check" "$bindir/quillo-generate"
  share/applications/quillo.desktop
  share/doc/quillo/changelog.gz share/doc/quillo/copyright
  share/icons/hicolor/48x48/apps/quillo.png share/icons/hicolor/scalable/apps/quillo.svg
  share/man/man6/quillo-check.6.gz share/man/man6/quillo-generate.6.gz share/man/man6/quillo.6.gz
  share/metainfo/org.quillo.quillo.metainfo.xml
  share/quillo/quillo-puzzle.txt
)
for puzzle in "$source"/puzzles/*.txt; do
  expected+=("share/quillo/puzzles/${puzzle##*/}")
done
want=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
got=$(cd "$top" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
outside=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\.||' | grep -v "^$prefix/")
if [[ "$got" != "$want" || -n "$outside" ]]; then
  fail "installed files" "$(diff <(echo "$want") <(echo "$got"))${outside:+$'\n'outside the prefix: $outside}"
else
  ok "installed files (${#expected[@]})"
fi
for program in quillo quillo-check quillo-generate; do
  [[ -x "$top/$bindir/$program" ]] || fail "$program is not executable"
done

desktop="$top/share/applications/quillo.desktop"
if ! log=$(desktop-file-validate "$desktop" 2>&1) || [[ -n "$log" ]]; then
  fail "desktop-file-validate" "$log"
else
  ok "desktop-file-validate"
fi
# The entry starts the installed program, in a terminal, on the installed puzzle.
exec_line=$(grep '^Exec=' "$desktop")
if [[ "$exec_line" != "Exec=$prefix/$bindir/quillo \"$prefix/share/quillo/quillo-puzzle.txt\"" ]] ||
  ! grep -qx 'Terminal=true' "$desktop" || ! grep -qx 'Icon=quillo' "$desktop"; then
  fail "desktop entry" "$(cat "$desktop")"
else
  ok "desktop entry: $exec_line"
fi

metainfo="$top/share/metainfo/org.quillo.quillo.metainfo.xml"
if ! log=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1); then
  fail "appstreamcli validate" "$log"
elif ! grep -q "<release version=\"$version\"" "$metainfo" ||
  ! grep -q '<launchable type="desktop-id">quillo.desktop</launchable>' "$metainfo"; then
  fail "metainfo names the version $version and the desktop entry" "$(cat "$metainfo")"
else
  ok "appstreamcli validate, version $version"
fi

for page in quillo quillo-generate quillo-check; do
  file="$top/share/man/man6/$page.6.gz"
  if ! log=$(zcat -- "$file" | groff -man -ww -z 2>&1) || [[ -n "$log" ]]; then
    fail "groff -man -ww -z $page.6" "$log"
  elif ! zcat -- "$file" | head -n 1 | grep -qF "\"Quillo $version\""; then
    fail "$page.6 names version $version" "$(zcat -- "$file" | head -n 1)"
  else
    ok "$page.6: no warnings, version $version"
  fi
done
# Nothing of the build's own paths or the templates' markers is left in what was installed.
if leftovers=$(zcat -f -- "$top"/share/man/man6/*.gz "$desktop" "$metainfo" | grep -n '@'); then
  fail "unreplaced template markers" "$leftovers"
fi

if rsvg-convert --width 48 --height 48 "$top/share/icons/hicolor/scalable/apps/quillo.svg" |
  cmp -s - "$top/share/icons/hicolor/48x48/apps/quillo.png"; then
  ok "the 48 px icon is the SVG's rendering"
else
  fail "the 48 px icon differs from the SVG's rendering (run scripts/render-icon.sh)"
fi

# The installed programs run from where they are, with the installed puzzles.
line=$("$top/$bindir/quillo" --version </dev/null 2>&1)
[[ "$line" == "quillo $version" ]] && ok "quillo --version: $line" ||
  fail "quillo --version" "$line"
"$top/$bindir/quillo-generate" 12 8 --seed 7 >"$scratch/seven.txt" 2>"$scratch/generate.err" ||
  fail "installed quillo-generate" "$(cat "$scratch/generate.err")"
if log=$("$top/$bindir/quillo-check" "$top/share/quillo/puzzles/small.txt" "$scratch/seven.txt" 2>&1); then
  ok "installed quillo-check solves the installed small puzzle and a generated one"
else
  fail "installed quillo-check" "$log"
fi

# make uninstall takes away everything the install put there, the program's own folders too.
if ! log=$(DESTDIR="$root" cmake --build "$build" --target uninstall 2>&1); then
  fail "uninstall" "$log"
else
  left=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\.||')
  folders=$(cd "$root" && find . -type d -path '*quillo*' | sed 's|^\.||')
  if [[ -n "$left" || -n "$folders" ]]; then
    fail "uninstall left files or folders behind" "$left"$'\n'"$folders"
  else
    ok "uninstall removed every file and the program's own folders"
  fi
fi

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
