#!/usr/bin/env bash
# Proves the README's two commands on a brand-new Debian 12: makes a new root file system
# with mmdebstrap (apt, make, git and ca-certificates, nothing more), clones the commit under
# test into it, runs `make run` there against an X server of its own, clicks the window and
# requires the whole solution on the console and exit status 0; then runs `make test` there.
# Whatever happens, everything it mounted is unmounted and the root is removed; a failure
# names the step that failed. Run as root (it mounts and chroots); CI runs it first.
# Usage: scripts/fresh-machine-check.sh [COMMIT]   (default HEAD; logs go to build-fresh/)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
logs="$repo/build-fresh"
suite=bookworm
numerals=' I II III IV V VI VII VIII IX X XI XII XIII XIV XV XVI XVII XVIII XIX XX XXI XXII XXIII XXIV XXV XXVI XXVII XXVIII XXIX XXX XXXI XXXII XXXIII XXXIV XXXV XXXVI XXXVII XXXVIII XXXIX XL '

step="starting"
root=""
mounted=()
xvfb_pid=""
run_pid=""

say() { echo "fresh-machine check: $*"; }

# Every process whose root directory is the new root: what a step left running there.
processes_in_root() {
  local link pid
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    [[ "$(readlink "$link" 2>/dev/null)" == "$root" ]] && echo "$pid"
  done
  return 0
}

cleanup() {
  local status=$?
  set +e
  [[ -n "$run_pid" ]] && kill "$run_pid" 2>/dev/null
  if [[ -n "$root" ]]; then
    local pids
    pids=$(processes_in_root)
    [[ -n "$pids" ]] && kill -KILL $pids 2>/dev/null
    sleep 0.2
  fi
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  local i leftover=()
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null ||
      leftover+=("${mounted[i]}")
  done
  if [[ -n "$root" ]]; then
    # A mount still in place would let rm reach the host's own /dev or /sys.
    if [[ ${#leftover[@]} -eq 0 ]] && ! grep -q " $root/" /proc/self/mounts; then
      rm -rf --one-file-system -- "$root"
    else
      say "left $root in place: still mounted there: ${leftover[*]:-see /proc/self/mounts}" >&2
    fi
  fi
  if [[ $status -ne 0 ]]; then
    say "FAILED at step: $step (logs in $logs)" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Fails the current step with a reason and, if given, the end of a log.
fail() {
  say "$1" >&2
  if [[ -n "${2:-}" && -f "$2" ]]; then
    echo "---- last lines of $2 ----" >&2
    tail -n 40 -- "$2" >&2
    echo "----" >&2
  fi
  exit 1
}

bind() {
  mkdir -p -- "$root$1"
  mount --bind "$1" "$root$1"
  mounted+=("$root$1")
}

# Runs a command inside the new root with a plain environment, as a new user's shell would.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 CI="${CI:-}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

[[ $(id -u) -eq 0 ]] || fail "must run as root: it makes a root file system and mounts into it"
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
rm -rf -- "$logs"
mkdir -p -- "$logs"

step="installing the host's tools (mmdebstrap, Xvfb, xdotool)"
say "$step"
need=()
for tool in mmdebstrap:mmdebstrap Xvfb:xvfb xdotool:xdotool; do
  command -v "${tool%%:*}" >/dev/null || need+=("${tool#*:}")
done
if [[ ${#need[@]} -gt 0 ]]; then
  {
    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
      --no-install-recommends "${need[@]}"
  } >"$logs/host-tools.log" 2>&1 || fail "could not install ${need[*]}" "$logs/host-tools.log"
fi

step="making a new Debian 12 root file system"
say "$step"
root=$(mktemp -d /var/tmp/quillo-fresh.XXXXXX)
started=$SECONDS
mmdebstrap --variant=apt --include=ca-certificates,make,git "$suite" "$root" \
  >"$logs/mmdebstrap.log" 2>&1 || fail "mmdebstrap failed" "$logs/mmdebstrap.log"
say "root made in $((SECONDS - started)) s"

step="mounting proc, sys, dev and the X socket folder into the root"
mount -t proc proc "$root/proc"
mounted+=("$root/proc")
bind /sys
bind /dev
bind /dev/pts
# X shared memory needs /dev/shm.
bind /dev/shm
mkdir -p /tmp/.X11-unix
chmod 1777 /tmp/.X11-unix
bind /tmp/.X11-unix
cp /etc/resolv.conf "$root/etc/resolv.conf"

step="cloning commit ${commit:0:12} into the root"
say "$step"
git clone -q --no-checkout "$repo" "$root/root/quillo" >"$logs/clone.log" 2>&1 ||
  fail "git clone failed" "$logs/clone.log"
git -C "$root/root/quillo" checkout -q --detach "$commit" >>"$logs/clone.log" 2>&1 ||
  fail "commit $commit is not on any branch of $repo" "$logs/clone.log"

step="starting an X server for make run"
# Xvfb runs on the host and picks a free display itself; the root reaches it through the
# bound socket folder.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$logs/display" \
  2>"$logs/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$logs/display" ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -s "$logs/display" ]] || fail "Xvfb did not start" "$logs/xvfb.log"
display=":$(tr -d '[:space:]' <"$logs/display")"

step="make run (set-up, build, and a whole run on the bundled puzzle)"
say "$step"
started=$SECONDS
run_log="$logs/make-run.log"
in_root /usr/bin/env DISPLAY="$display" bash -c 'cd /root/quillo && exec make run' \
  </dev/null >"$run_log" 2>&1 &
run_pid=$!
# Set-up and build come first: allow them a long while, then the prompt must be there.
prompt='Click the mouse anywhere to begin!'
deadline=$((SECONDS + 1800))
until grep -qF -- "$prompt" "$run_log"; do
  kill -0 "$run_pid" 2>/dev/null || fail "make run ended before the click prompt" "$run_log"
  ((SECONDS < deadline)) || fail "no click prompt within 30 minutes" "$run_log"
  sleep 1
done
say "prompt after $((SECONDS - started)) s"
# The title goes on to say where the run stands: "Quillo - waiting for a click".
window=$(DISPLAY="$display" timeout 20 xdotool search --sync --onlyvisible --name '^Quillo( |$)' |
  head -n 1) || true
[[ -n "$window" ]] || fail "no Quillo window appeared" "$run_log"
# Click only once the program waits, and again should the first click come too early.
clicked=""
for _ in 1 2 3; do
  sleep 1
  DISPLAY="$display" xdotool mousemove --window "$window" 252 252
  sleep 0.3
  DISPLAY="$display" xdotool mousemove --window "$window" 250 250 click 1
  for _ in $(seq 30); do
    # The prompt's line ends only after the click.
    if [[ "$(tail -c 1 -- "$run_log")" != "!" ]]; then
      clicked=yes
      break 2
    fi
    sleep 0.1
  done
done
[[ -n "$clicked" ]] || fail "the click did not start the search" "$run_log"
run_status=0
timeout 300 tail --pid="$run_pid" -f /dev/null || fail "the run did not end within 5 minutes" "$run_log"
wait "$run_pid" || run_status=$?
run_pid=""
((run_status == 0)) || fail "make run ended with status $run_status" "$run_log"
grep -qxF -- "$numerals" "$run_log" || fail "the solution is not on the console" "$run_log"
say "make run: solution printed, status 0, $((SECONDS - started)) s in all"

step="make test"
say "$step"
started=$SECONDS
test_log="$logs/make-test.log"
in_root timeout 3600 bash -c 'cd /root/quillo && exec make test' </dev/null >"$test_log" 2>&1 ||
  fail "make test failed" "$test_log"
say "make test: $(grep -E 'tests passed|tests failed' "$test_log" | tail -n 1), $((SECONDS - started)) s"

step="done"
say "passed"
