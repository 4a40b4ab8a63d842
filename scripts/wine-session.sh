#!/usr/bin/env bash
# Runs a command inside a private, freshly made Wine prefix with an X server of its own (an
# Xvfb on a free display, in DISPLAY), then ends every Wine process of that prefix, the
# server, and removes the prefix. Usage: scripts/wine-session.sh COMMAND [ARGS...]
#
# Wine ties its desktop to the display it was started on, so the prefix is made on the
# session's display and every program of the session runs there.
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
#
# Every Wine program of the session runs with the address space laid out without randomness
# (setarch --addr-no-randomize, inherited by each process Wine starts in turn). Debian's Wine
# has no preloader to reserve the addresses Windows fixes: its loader sits at 0x7d000000 and
# the kernel starts the loader's heap at a random place up to 1 GB above it. About once in a
# few thousand starts the heap covers 0x7ffe0000, where Wine must map the shared user data;
# the program then ends at once with status 1 and "failed to map the shared user data:
# c0000018" before running any of its own code. Without the randomness the heap starts just
# above the loader, far below that address.
set -euo pipefail
[[ $# -ge 1 ]] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }

WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/quillo-wine-XXXXXX")"
# Without winemenubuilder, which would copy every shortcut and icon the prefix gets (the
# installer tests make some) into the desktop menus of the user running the tests.
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
  WINEARCH=win64
# Wine takes the command line's arguments and gives file names to Linux in the locale's
# encoding: in UTF-8, every name is the same name on both sides, whatever the caller's locale.
export LC_ALL=C.UTF-8
log="$WINEPREFIX.log"
xvfb_pid=""
end() {
  wineserver -k >>"$log" 2>&1 || true
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf -- "$WINEPREFIX" "$log" "$WINEPREFIX.display"
}
trap end EXIT

# Xvfb writes the number of the free display it picked once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$WINEPREFIX.display" \
  >>"$log" 2>&1 </dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$WINEPREFIX.display" ]] && break
  sleep 0.1
done
if [[ ! -s "$WINEPREFIX.display" ]]; then
  echo "$0: Xvfb did not start; its log:" >&2
  cat "$log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$WINEPREFIX.display")"
unset WAYLAND_DISPLAY
# The window tests and the bench use this server rather than starting one of their own.
export QUILLO_TEST_DISPLAY="$DISPLAY"

fixed_layout=(setarch --addr-no-randomize)
wineserver -p >>"$log" 2>&1 </dev/null
if ! "${fixed_layout[@]}" /usr/lib/wine/wine64 wineboot --init >>"$log" 2>&1 </dev/null; then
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
"${fixed_layout[@]}" /usr/lib/wine/wine64 regedit /S 'C:\quillo.reg' >>"$log" 2>&1 </dev/null
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
for font in tahoma.ttf tahomabd.ttf marlett.ttf; do
  if [[ -f "/usr/share/wine/fonts/$font" ]]; then cp "/usr/share/wine/fonts/$font" "$fonts/"; fi
done

status=0
"${fixed_layout[@]}" "$@" || status=$?
exit "$status"
