#!/usr/bin/env bash
# scripts/setup.sh with id, dpkg-query and apt-get stood in for on PATH: with every package
# missing, a user who is not root is shown the one apt-get line to run as root, naming the
# same packages, with the same options, that root's run installs, and apt-get is not run; root's
# run updates the lists and installs those packages; with every package installed, nothing is
# said and apt-get is not run.
# Usage: setup_test.sh SOURCE_DIR
set -uo pipefail
setup="${1:?usage: $0 SOURCE_DIR}/scripts/setup.sh"
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL $1"
  printf '%s\n' "$2" | sed 's/^/  /'
  failures=$((failures + 1))
}

mkdir -p "$scratch/bin"
# The user's id, and whether dpkg has the packages, as the test sets them.
cat >"$scratch/bin/id" <<'STUB'
#!/bin/sh
echo "$FAKE_UID"
STUB
cat >"$scratch/bin/dpkg-query" <<'STUB'
#!/bin/sh
[ "$FAKE_INSTALLED" = yes ] && printf 'install ok installed' && exit 0
exit 1
STUB
# Each call of apt-get, one line of arguments.
cat >"$scratch/bin/apt-get" <<'STUB'
#!/bin/sh
echo "$*" >>"$FAKE_APT_LOG"
STUB
chmod +x "$scratch/bin"/*

# run_setup UID INSTALLED: scripts/setup.sh run as that user, with the packages installed or not.
run_setup() {
  : >"$scratch/apt.log"
  FAKE_UID=$1 FAKE_INSTALLED=$2 FAKE_APT_LOG="$scratch/apt.log" PATH="$scratch/bin:$PATH" \
    "$setup" run </dev/null >"$scratch/out" 2>"$scratch/err"
}

run_setup 0 no
status=$?
apt_calls=$(cat "$scratch/apt.log")
install_call=$(sed -n 2p "$scratch/apt.log")
if ((status != 0)) || [[ "$(sed -n 1p "$scratch/apt.log")" != "update -q" ]] ||
  [[ "$install_call" != "install -y -q --no-install-recommends "* ]] ||
  [[ "$(wc -l <"$scratch/apt.log")" -ne 2 ]]; then
  fail "root's run updates and installs (status $status)" "$apt_calls"
else
  echo "ok   root's run: apt-get $install_call"
fi
packages=${install_call#install -y -q --no-install-recommends }

run_setup 1000 no
status=$?
want="Missing packages. As root, install them with:
  apt-get update && apt-get install -y --no-install-recommends $packages"
if ((status != 1)) || [[ "$(cat "$scratch/err")" != "$want" ]] || [[ -s "$scratch/out" ]] ||
  [[ -s "$scratch/apt.log" ]]; then
  fail "the hint for a user who is not root (status $status)" \
    "$(cat "$scratch/out" "$scratch/err")"$'\n'"apt-get: $(cat "$scratch/apt.log")"
else
  echo "ok   the hint for a user who is not root names root's packages, with no sudo"
fi

for uid in 0 1000; do
  run_setup "$uid" yes
  status=$?
  if ((status != 0)) || [[ -s "$scratch/out" || -s "$scratch/err" || -s "$scratch/apt.log" ]]; then
    fail "nothing missing, as user $uid (status $status)" \
      "$(cat "$scratch/out" "$scratch/err" "$scratch/apt.log")"
  else
    echo "ok   nothing missing, as user $uid: nothing said or run"
  fi
done

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
