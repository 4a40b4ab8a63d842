#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks what landed there: exactly the expected
# files, a desktop entry, AppStream metadata and manual pages that their own checkers accept,
# the manual's sections, the version everywhere, an icon PNG that is the SVG's rendering, the
# README with the guides and the picture it links to, installed programs that run, and an
# uninstall, after a second install over the first, that takes all of it away again together
# with the folders the install made, while folders that were there before stay. The build's own install_manifest.txt and install_folders.txt
# (from a real make install) are put back afterwards.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR PREFIX BINDIR VERSION
set -uo pipefail

build=${1:?usage: $0 BUILD_DIR SOURCE_DIR PREFIX BINDIR VERSION}
source=$2
prefix=$3
bindir=$4
version=$5
scratch=$(mktemp -d)
# What the build's own install noted, which this test's installs overwrite.
records=("$build/install_manifest.txt" "$build/install_folders.txt")
mkdir -p -- "$scratch/saved"
for record in "${records[@]}"; do
  [[ -e "$record" ]] && cp -p -- "$record" "$scratch/saved/"
done
restore() {
  for record in "${records[@]}"; do
    if [[ -e "$scratch/saved/${record##*/}" ]]; then
      cp -p -- "$scratch/saved/${record##*/}" "$record"
    else
      rm -f -- "$record"
    fi
  done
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

# Folders that are there before the install, as shared ones are (share/applications, share/man)
# and as one of the program's own may be (share/quillo): the uninstall leaves them, and only
# them.
mkdir -p -- "$top/share/applications" "$top/share/man" "$top/share/quillo"
folders_before=$(cd "$scratch" && find root -type d | LC_ALL=C sort)

if ! log=$(DESTDIR="$root" cmake --install "$build" 2>&1); then
  fail "cmake --install" "$log"
  exit 1
fi
ok "cmake --install into a scratch DESTDIR"

# Exactly these files, and nothing outside the prefix.
expected=(
  "$bindir/quillo" "$bindir/quillo-check" "$bindir/quillo-generate"
  share/applications/quillo.desktop
  share/doc/quillo/CONTRIBUTING.md share/doc/quillo/README.md share/doc/quillo/changelog.gz
  share/doc/quillo/copyright
  share/icons/hicolor/48x48/apps/quillo.png share/icons/hicolor/scalable/apps/quillo.svg
  share/man/man6/quillo-check.6.gz share/man/man6/quillo-generate.6.gz share/man/man6/quillo.6.gz
  share/metainfo/org.quillo.quillo.metainfo.xml
  share/quillo/quillo-puzzle.txt
)
for puzzle in "$source"/puzzles/*.txt; do
  expected+=("share/quillo/puzzles/${puzzle##*/}")
done
# The guides and their pictures, as they lie in docs/.
documents=(README.md CONTRIBUTING.md)
while IFS= read -r -d '' document; do
  documents+=("${document#"$source"/}")
  expected+=("share/doc/quillo/${document#"$source"/}")
done < <(find "$source/docs" -type f \( -name '*.md' -o -name '*.gif' -o -name '*.png' \) -print0)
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

# Each page's section headings, in order, as the rendered page shows them.
declare -A sections=(
  [quillo]="NAME|SYNOPSIS|DESCRIPTION|OPTIONS|KEYS|TITLE BAR|PUZZLE FILE FORMAT|ENVIRONMENT|FILES|EXIT STATUS|EXAMPLES|SEE ALSO"
  [quillo-generate]="NAME|SYNOPSIS|DESCRIPTION|OPTIONS|EXIT STATUS|EXAMPLES|SEE ALSO"
  [quillo-check]="NAME|SYNOPSIS|DESCRIPTION|OPTIONS|EXIT STATUS|EXAMPLES|SEE ALSO"
)
for page in quillo quillo-generate quillo-check; do
  file="$top/share/man/man6/$page.6.gz"
  rendered=$(zcat -- "$file" | groff -man -Tutf8 -P -cbou 2>/dev/null)
  headings=$(grep -E '^[A-Z][A-Z ]*$' <<<"$rendered" | paste -sd '|')
  if ! log=$(zcat -- "$file" | groff -man -ww -z 2>&1) || [[ -n "$log" ]]; then
    fail "groff -man -ww -z $page.6" "$log"
  elif ! zcat -- "$file" | head -n 1 | grep -qF "\"Quillo $version\""; then
    fail "$page.6 names version $version" "$(zcat -- "$file" | head -n 1)"
  elif [[ "$headings" != "${sections[$page]}" ]]; then
    fail "$page.6 sections" "want: ${sections[$page]}"$'\n'"got:  $headings"
  else
    ok "$page.6: no warnings, version $version, sections ${sections[$page]//|/, }"
  fi
done
# The settings quillo(6) describes under ENVIRONMENT, each an entry of its own.
environment=$(zcat -- "$top/share/man/man6/quillo.6.gz" | groff -man -Tutf8 -P -cbou 2>/dev/null |
  sed -n '/^ENVIRONMENT$/,/^FILES$/p')
for setting in QUILLO_PAUSE_SCALE QUILLO_ZOOM Xft.dpi GDK_SCALE; do
  grep -qE "^ {7}${setting//./\\.}( |$)" <<<"$environment" ||
    fail "quillo.6 has no ENVIRONMENT entry for $setting" "$environment"
done
# A plain quillo reads quillo-puzzle.txt in the working folder, which a home folder lacks: the
# synopsis and the first example name the installed bundled puzzle instead.
page=$(zcat -- "$top/share/man/man6/quillo.6.gz" | groff -man -Tutf8 -P -cbou 2>/dev/null)
bundled="$prefix/share/quillo/quillo-puzzle.txt"
synopsis=$(sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/p' <<<"$page")
first_example=$(sed -n '/^EXAMPLES$/,/^SEE ALSO$/p' <<<"$page" | grep -m 1 -E '^ {11}[^ ]')
if ! grep -qxF "       quillo $bundled" <<<"$synopsis" ||
  [[ "$first_example" != "           quillo $bundled" ]] || [[ ! -f "$root$bundled" ]]; then
  fail "quillo.6 names the installed puzzle $bundled in its synopsis and first example" \
    "$synopsis"$'\n'"first example: $first_example"
else
  ok "quillo.6's synopsis and first example name the installed puzzle"
fi
# Nothing of the build's own paths or the templates' markers is left in what was installed.
if leftovers=$(zcat -f -- "$top"/share/man/man6/*.gz "$desktop" "$metainfo" | grep -n '@'); then
  fail "unreplaced template markers" "$leftovers"
fi

differing=()
for document in "${documents[@]}"; do
  cmp -s -- "$source/$document" "$top/share/doc/quillo/$document" || differing+=("$document")
done
if [[ ${#differing[@]} -eq 0 ]]; then
  ok "share/doc/quillo/ holds the ${#documents[@]} documents as in the source tree"
else
  fail "share/doc/quillo/ differs from the source in: ${differing[*]}"
fi
# Every link from one installed document to another file leads to an installed file, so that
# the README's links work where it is installed as they do in the source tree.
dead=()
links=0
for document in "${documents[@]}"; do
  [[ "$document" == *.md ]] || continue
  folder=$(dirname -- "$top/share/doc/quillo/$document")
  while IFS= read -r target; do
    target=${target%%#*}
    [[ -z "$target" || "$target" == *://* || "$target" == mailto:* ]] && continue
    links=$((links + 1))
    [[ -f "$folder/$target" ]] || dead+=("$document: $target")
  done < <(grep -o '](<\?[^)>]*' -- "$top/share/doc/quillo/$document" | sed 's/^](<\?//')
done
if [[ ${#dead[@]} -eq 0 && $links -gt 0 ]]; then
  ok "the installed documents' $links links to files all lead to installed files"
else
  fail "links to files that are not installed ($links links)" "$(printf '%s\n' "${dead[@]}")"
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

# A second install over the first, as after a rebuild, makes no folder; then make uninstall
# takes away every file and every folder the first install made, and leaves the folders that
# were there before it, the program's own among them.
if ! log=$(DESTDIR="$root" cmake --install "$build" 2>&1); then
  fail "the second cmake --install" "$log"
elif ! log=$(DESTDIR="$root" cmake --build "$build" --target uninstall 2>&1); then
  fail "uninstall" "$log"
else
  left=$(cd "$scratch" && find root \( -type f -o -type l \))
  folders_after=$(cd "$scratch" && find root -type d | LC_ALL=C sort)
  if [[ -n "$left" || "$folders_after" != "$folders_before" ]]; then
    fail "uninstall left files behind, or the folders are not those before the install" \
      "files: $left"$'\n'"$(diff <(echo "$folders_before") <(echo "$folders_after"))"
  elif [[ -e "$build/install_folders.txt" ]]; then
    fail "uninstall left the note of folders made, with none of them left" \
      "$(cat "$build/install_folders.txt")"
  else
    ok "uninstall removed every file and the folders made, and only those"
  fi
fi

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
