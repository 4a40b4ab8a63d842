#!/usr/bin/env bash
# Renders the 48 px icon from the SVG, after the SVG was changed: data/quillo-48.png is kept
# in the repository so that building needs no SVG renderer (the install test checks that the
# two agree). Needs rsvg-convert (Debian's librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
rsvg-convert --width 48 --height 48 data/quillo.svg -o data/quillo-48.png
