#!/usr/bin/env bash
# Proves the README's two commands on a brand-new Debian 12: makes a new root file system
# with mmdebstrap (apt, make, git and ca-certificates, nothing more), clones the commit under
# test into it, runs `make run` there against an X server of its own, clicks the window and
# requires the whole solution on the console and exit status 0; then runs `make test` there.
# Given a Debian package (make package) instead, it checks that package on a new root of its
# own: installed with apt-get, `quillo --version`, a whole solved run of the installed small
# puzzle, and apt-get remove leaving none of its files.
# Whatever happens, everything it mounted is unmounted and the root is removed; a failure
# names the step that failed. Run as root (it mounts and chroots); CI runs it first.
# Usage: scripts/fresh-machine-check.sh [COMMIT]   (default HEAD; logs go to build-fresh/)
#        scripts/fresh-machine-check.sh --package PACKAGE.deb   (logs go to build-fresh-package/)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
logs="$repo/build-fresh"
package=""
if [[ "${1:-}" == --package ]]; then
  package=${2:?usage: scripts/fresh-machine-check.sh --package PACKAGE.deb}
  logs="$repo/build-fresh-package"
fi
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

# click_through LOG PID DEADLINE: waits (until SECONDS reaches DEADLINE) for the click prompt in
# LOG, written by the run PID, clicks the window titled Quillo until the search starts, waits
# for the run to end and requires status 0 and the whole solution in LOG.
click_through() {
  local log=$1 pid=$2 deadline=$3 window clicked="" status=0
  local prompt='Click the mouse anywhere to begin!'
  until grep -qF -- "$prompt" "$log"; do
    kill -0 "$pid" 2>/dev/null || fail "the run ended before the click prompt" "$log"
    ((SECONDS < deadline)) || fail "no click prompt in time" "$log"
    sleep 1
  done
  window=$(DISPLAY="$display" timeout 20 xdotool search --sync --onlyvisible --name '^Quillo' |
    head -n 1) || true
  [[ -n "$window" ]] || fail "no window titled Quillo appeared" "$log"
  # Click only once the program waits, and again should the first click come too early.
  for _ in 1 2 3; do
    sleep 1
    DISPLAY="$display" xdotool mousemove --window "$window" 252 252
    sleep 0.3
    DISPLAY="$display" xdotool mousemove --window "$window" 250 250 click 1
    for _ in $(seq 30); do
      # The prompt's line ends only after the click.
      if [[ "$(tail -c 1 -- "$log")" != "!" ]]; then
        clicked=yes
        break 2
      fi
      sleep 0.1
    done
  done
  [[ -n "$clicked" ]] || fail "the click did not start the search" "$log"
  timeout 300 tail --pid="$pid" -f /dev/null || fail "the run did not end within 5 minutes" "$log"
  wait "$pid" || status=$?
  run_pid=""
  ((status == 0)) || fail "the run ended with status $status" "$log"
  grep -qxF -- "$numerals" "$log" || fail "the solution is not on the console" "$log"
}

[[ $(id -u) -eq 0 ]] || fail "must run as root: it makes a root file system and mounts into it"
if [[ -n "$package" ]]; then
  [[ -f "$package" ]] || fail "no package at $package"
  package=$(realpath -- "$package")
else
  commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
fi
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

if [[ -z "$package" ]]; then
  step="cloning commit ${commit:0:12} into the root"
  say "$step"
  git clone -q --no-checkout "$repo" "$root/root/quillo" >"$logs/clone.log" 2>&1 ||
    fail "git clone failed" "$logs/clone.log"
  git -C "$root/root/quillo" checkout -q --detach "$commit" >>"$logs/clone.log" 2>&1 ||
    fail "commit $commit is not on any branch of $repo" "$logs/clone.log"
fi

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

if [[ -n "$package" ]]; then
  step="installing the package with apt-get"
  say "$step: ${package##*/}"
  started=$SECONDS
  package_log="$logs/package.log"
  version=$(dpkg-deb -f "$package" Version)
  # Where apt's own user can read it.
  cp -- "$package" "$root/tmp/"
  in_root bash -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q /tmp/${package##*/}" </dev/null >"$package_log" 2>&1 ||
    fail "apt-get install of the package failed" "$package_log"
  in_root dpkg-query -L quillo >"$logs/package-files" 2>>"$package_log" ||
    fail "dpkg does not list the package's files" "$package_log"
  # The binaries live where Debian keeps games; a user's PATH has /usr/games, root's has not.
  line=$(in_root /usr/games/quillo --version </dev/null 2>&1) || true
  [[ "$line" == "quillo $version" ]] || fail "quillo --version said: $line" "$package_log"
  say "installed in $((SECONDS - started)) s; $line"

  step="a whole run of the installed program on its small puzzle"
  say "$step"
  installed_log="$logs/installed-run.log"
  in_root /usr/bin/env DISPLAY="$display" QUILLO_PAUSE_SCALE=0 \
    /usr/games/quillo /usr/share/quillo/puzzles/small.txt </dev/null >"$installed_log" 2>&1 &
  run_pid=$!
  click_through "$installed_log" "$run_pid" $((SECONDS + 60))
  say "the installed program solved /usr/share/quillo/puzzles/small.txt"

  step="apt-get remove of the package"
  say "$step"
  in_root bash -c "DEBIAN_FRONTEND=noninteractive apt-get remove -y -q quillo" </dev/null \
    >>"$package_log" 2>&1 || fail "apt-get remove failed" "$package_log"
  state=$(in_root dpkg-query -W -f='${db:Status-Status}' quillo 2>/dev/null) || true
  [[ -z "$state" || "$state" == not-installed ]] ||
    fail "after apt-get remove dpkg still has the package as $state" "$package_log"
  # Every file is gone, and so is every folder of the package's own (shared ones such as
  # /usr/share/applications stay).
  left=()
  while IFS= read -r path; do
    if [[ -e "$root$path" || -L "$root$path" ]] &&
      { [[ ! -d "$root$path" ]] || [[ "$path" == *quillo* ]]; }; then
      left+=("$path")
    fi
  done <"$logs/package-files"
  [[ ${#left[@]} -eq 0 ]] || fail "apt-get remove left behind: ${left[*]}" "$package_log"
  say "removed: none of its $(wc -l <"$logs/package-files") paths is left"
  step="done"
  say "passed"
  exit 0
fi

step="make run (set-up, build, and a whole run on the bundled puzzle)"
say "$step"
started=$SECONDS
run_log="$logs/make-run.log"
in_root /usr/bin/env DISPLAY="$display" bash -c 'cd /root/quillo && exec make run' \
  </dev/null >"$run_log" 2>&1 &
run_pid=$!
# Set-up and build come first: allow them a long while, then the prompt must be there.
click_through "$run_log" "$run_pid" $((SECONDS + 1800))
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
