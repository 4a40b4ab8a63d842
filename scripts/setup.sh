#!/usr/bin/env bash
# Installs the Debian packages a make target needs, when they are missing.
# As root it runs apt-get itself; otherwise it prints the one command to run as root (with su,
# sudo or however this machine grants it) and stops.
# Usage: scripts/setup.sh run|test|bench|sanitize|fuzz|package|lintian|format|web|windows|
#   windows-msi|windows-test [GIFLIB_FOLDER]
#   scripts/setup.sh web [SOURCE_FOLDER]
# The Windows modes also unpack Debian's giflib source package into GIFLIB_FOLDER (default
# build-windows/giflib-source), for the cross build to compile. The web mode unpacks giflib's
# and FreeType's source packages into SOURCE_FOLDER/giflib-source and
# SOURCE_FOLDER/freetype-source (default build-wasm), for the page's recorder.
set -euo pipefail

# What building and running the program needs. Besides the build tools and libraries (giflib
# among them, for recordings):
# - fonts-liberation2: the board's Courier New face;
# - xfonts-base: the X core fonts that SDL's error box on X11 draws with (an X server without
#   them, a bare Xvfb for one, shows no box at all);
# - libdecor-0-plugin-1-cairo: the window's title bar and close button on Wayland compositors
#   that leave decorations to the program;
# - libfreetype-dev: the rasterizer that the headless tests draw text with, which needs no SDL.
build=(g++ cmake make pkg-config libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libx11-dev
  libgif-dev fonts-liberation2 xfonts-base libdecor-0-plugin-1-cairo libfreetype-dev)
# The tests' own X server and its tools, and the Wayland compositor for the Wayland test.
display=(xvfb xdotool x11-utils weston)
# The install test's checkers: the desktop entry, the AppStream metadata, the manual pages
# (groff), and the icon's PNG against its SVG (rsvg-convert).
installed=(desktop-file-utils appstream groff-base librsvg2-bin)
# Making the Debian package: dpkg-shlibdeps and dpkg-buildflags, and file, with which CPack
# finds the binaries to ask dpkg-shlibdeps about.
package=(dpkg-dev file)
# Formatting: clang-format, over the files git tracks.
format=(clang-format git)
# The browser build and its tests: Debian's emscripten, the headless browser that the tests
# drive with the board's Courier New face (Liberation Mono, as on the desktop), node for the
# test driver, GoogleTest's sources for the kit's tests built for the browser, python3 to serve
# the folder by hand, and ImageMagick to compose the link previews' picture from a recorded
# board (with Liberation Sans for its text). The page's recorder compiles giflib and FreeType
# from their source packages, which dpkg-source unpacks. npm is asked for only when there is
# none: some node packages from outside Debian bring their own and conflict with it.
web=(emscripten chromium fonts-liberation2 nodejs googletest python3 imagemagick dpkg-dev)
command -v npm >/dev/null || web+=(npm)
# The Windows build: the mingw-w64 cross compiler, GoogleTest's source to build the tests
# with, dpkg-source to unpack giflib's source package, rsvg-convert and icotool for the
# programs' icon, and zip for the release archive. Its tests and bench add Wine (with its
# fonts, and Liberation Mono for the board's Courier New) in an Xvfb of its own, this
# machine's compiler, GoogleTest and Xlib for the window tests that drive it, wrestool and
# xmllint to read the programs' resources back, and the installer's tools.
windows=(g++-mingw-w64-x86-64 cmake make googletest dpkg-dev zip librsvg2-bin icoutils)
wine=(wine wine64 fonts-wine fonts-liberation2 g++ libgtest-dev libx11-dev xvfb xdotool
  x11-utils libxml2-utils)
# The Windows installer: wixl builds it from its WiX source, msitools reads it back.
msi=(wixl msitools)
case "${1:-run}" in
  run) packages=("${build[@]}") ;;
  test | sanitize) packages=("${build[@]}" libgtest-dev "${display[@]}" "${installed[@]}") ;;
  # The bench adds Google Benchmark, and gifsicle, whose -O3 the recordings' sizes are set against.
  bench) packages=("${build[@]}" libgtest-dev libbenchmark-dev gifsicle "${display[@]}"
    "${web[@]}") ;;
  fuzz) packages=("${build[@]}" clang libclang-rt-14-dev) ;;
  package) packages=("${build[@]}" "${package[@]}") ;;
  lintian) packages=(lintian) ;;
  format) packages=("${format[@]}") ;;
  web) packages=(make cmake "${web[@]}") ;;
  windows) packages=("${windows[@]}") ;;
  windows-msi) packages=("${windows[@]}" "${msi[@]}") ;;
  windows-test) packages=("${windows[@]}" "${wine[@]}" "${msi[@]}") ;;
  *) echo "usage: $0 run|test|bench|sanitize|fuzz|package|lintian|format|web|windows|windows-msi|windows-test" >&2
    exit 2 ;;
esac

export DEBIAN_FRONTEND=noninteractive
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing packages. As root, install them with:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Source packages for the builds that compile a library themselves: Debian ships no giflib for
# mingw-w64 nor for emscripten, and giflib's and FreeType's sources only as source packages, so
# apt is given bookworm's source lists (in a file of our own, when no list of the system's has
# them) and the packages are unpacked with dpkg-source. FreeType is taken at the version of the
# installed libfreetype6, so that the page's recorder draws text exactly as the desktop does.
case "${1:-run}" in
  windows | windows-msi | windows-test) sources=("giflib=${2:-build-windows/giflib-source}") ;;
  web) sources=("giflib=${2:-build-wasm}/giflib-source"
    "freetype=${2:-build-wasm}/freetype-source") ;;
  *) exit 0 ;;
esac
wanted=()
for source in "${sources[@]}"; do
  folder=${source#*=}
  # The file each folder holds once unpacked.
  case "${source%%=*}" in
    giflib) [[ -f "$folder/gif_lib.h" ]] || wanted+=("$source") ;;
    freetype) [[ -f "$folder/include/ft2build.h" ]] || wanted+=("$source") ;;
  esac
done
[[ ${#wanted[@]} -eq 0 ]] && exit 0
if ! apt-cache showsrc giflib 2>/dev/null | grep -q '^Package: giflib$'; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "apt has no source packages for bookworm. As root, add a deb-src line for them and run:" >&2
    echo "  apt-get update" >&2
    exit 1
  fi
  if ! grep -rqsE '^[[:space:]]*(deb-src[[:space:]].*[[:space:]]bookworm[[:space:]]|Types:.*deb-src)' \
    /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "Adding bookworm's source packages to apt: /etc/apt/sources.list.d/quillo-sources.sources"
    cat >/etc/apt/sources.list.d/quillo-sources.sources <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  fi
  apt-get update -q
fi
# apt checks the files it downloads against bookworm's signed source lists (dpkg-source, with no
# Debian developers' keys installed, cannot check the maintainer's signature itself and says so).
download=$(mktemp -d)
trap 'rm -rf "$download"' EXIT
for source in "${wanted[@]}"; do
  package=${source%%=*}
  folder=${source#*=}
  version=
  if [[ $package == freetype ]]; then
    version=$(dpkg-query -W -f='${source:Version}' libfreetype6 2>/dev/null || true)
  fi
  mkdir -p "$download/$package"
  (cd "$download/$package" && apt-get source -q --download-only "$package${version:+=$version}")
  rm -rf "$folder"
  mkdir -p "$(dirname "$folder")"
  dpkg-source --no-copy -x "$download/$package/${package}_"*.dsc "$folder"
done
