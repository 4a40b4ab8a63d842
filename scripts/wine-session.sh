#!/usr/bin/env bash
# Runs a command inside a private, freshly made Wine prefix, then ends every Wine process of
# that prefix and removes it. Usage: scripts/wine-session.sh COMMAND [ARGS...]
#
# Wine's background processes (wineserver, and the services wineboot starts) inherit the
# standard output and error of whoever starts them first, and would hold a CI job's pipes
# open long after the tests end. So the server and the prefix are started here with their
# output sent to a log, and ended here, whatever the command did.
#
# The prefix is set up as the tests need it:
# - no window manager runs in their X server, so Wine draws its windows' frames itself
#   ("Managed"="N"); managed windows wait for a window manager that never answers;
# - a crash ends the program instead of waiting in Wine's debugger;
# - Courier New, which Wine does not have, is Liberation Mono, its metric twin;
# - Wine's own Tahoma and Marlett, which its message boxes and frames draw with.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[[ $# -ge 1 ]] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }

WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/quillo-wine-XXXXXX")"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
log="$WINEPREFIX.log"
end() {
  wineserver -k >>"$log" 2>&1 || true
  rm -rf -- "$WINEPREFIX" "$log"
}
trap end EXIT

wineserver -p >>"$log" 2>&1 </dev/null
if ! /usr/lib/wine/wine64 wineboot --init >>"$log" 2>&1 </dev/null; then
  echo "$0: Wine could not set up its prefix; its log:" >&2
  cat "$log" >&2
  exit 1
fi

cat >"$WINEPREFIX/drive_c/quillo.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Courier New"="Liberation Mono"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Debugger"=""
"Auto"="1"
REG
/usr/lib/wine/wine64 regedit /S 'C:\quillo.reg' >>"$log" 2>&1 </dev/null
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for font in tahoma.ttf tahomabd.ttf marlett.ttf; do
  [[ -f "/usr/share/wine/fonts/$font" ]] && cp "/usr/share/wine/fonts/$font" "$fonts/"
done

status=0
"$@" || status=$?
exit "$status"
