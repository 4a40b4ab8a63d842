#!/usr/bin/env bash
# Runs a Windows program under Wine: CTest's emulator for the cross-built tests, and the way
# the window tests and the bench start quillo.exe. The prefix is the one that
# scripts/wine-session.sh prepared (WINEPREFIX); Wine's own chatter is left out.
set -euo pipefail
if [[ -z "${WINEPREFIX:-}" ]]; then
  echo "$0: WINEPREFIX is not set; run this through scripts/wine-session.sh" >&2
  exit 2
fi
export WINEDEBUG="${WINEDEBUG:--all}"
exec /usr/lib/wine/wine64 "$@"
