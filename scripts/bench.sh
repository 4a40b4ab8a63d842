#!/usr/bin/env bash
# Measures the program's pacing and cost in an X server of its own (Xvfb), for the bundled
# puzzle and for a generated 29 x 29 one, and prints a table of figures against their targets.
# The cost of a feedback call is measured again at zoom 2, where the window has four times the
# pixels. With the browser build's folder as well, each puzzle is also run whole in headless
# Chromium (bench/web_bench.mjs). The search is timed per entry against the same search with a
# flat memo, on those puzzles and on a generated 1000 x 1000 one. Recordings' sizes are set
# against gifsicle -O3's. It only reports: a missed target does not fail the script.
# Usage: scripts/bench.sh BUILD_DIR [WEB_SITE_DIR]   (make bench builds both and runs this)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: scripts/bench.sh BUILD_DIR}
[[ "$build" = /* ]] || build="$root/$build"
site=${2:-}
[[ -z "$site" || "$site" = /* ]] || site="$root/$site"
bench="$build/bench/quillo_bench"
search_bench="$build/bench/search_bench"
quillo="$build/quillo"
generate="$build/tools/quillo-generate"
bundled="$root/quillo-puzzle.txt"
# A Windows build (make windows-bench) runs under Wine, inside scripts/wine-session.sh, whose
# X server it uses; the programs are started through scripts/wine-run.sh.
launch=()
if [[ -f "$build/quillo.exe" ]]; then
  [[ -n "${WINEPREFIX:-}" ]] || { echo "bench: run a Windows build through scripts/wine-session.sh" >&2; exit 1; }
  launch=("$root/scripts/wine-run.sh")
  bench="$build/bench/quillo_bench.exe"
  search_bench="$build/bench/search_bench.exe"
  quillo="$build/quillo.exe"
  generate="$build/quillo-generate.exe"
fi

# Generated puzzle: size and seed.
GEN_COLS=29
GEN_ROWS=29
GEN_SEED=${QUILLO_BENCH_SEED:-1}
# How long the idle CPU is sampled during the click wait, in seconds.
IDLE_SECONDS=3

for tool in Xvfb "$bench" "$quillo"; do
  [[ ${#launch[@]} -gt 0 && "$tool" == Xvfb ]] && continue
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
quillo_pid=
cleanup() {
  if [[ -n "$quillo_pid" ]]; then kill "$quillo_pid" 2>/dev/null || true; fi
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [[ ${#launch[@]} -gt 0 ]]; then
  DISPLAY=${QUILLO_TEST_DISPLAY:?the Wine session names no X server}
  export DISPLAY
else
  # Xvfb picks a free display number itself and writes it to the given descriptor once it
  # accepts connections. Without -noreset it resets whenever its last client leaves, and a
  # window opened during the reset cannot connect.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
  done
  [[ -s "$work/display" ]] || { echo "bench: Xvfb did not start" >&2; exit 1; }
  DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY
fi
# Only the X server counts: should it not answer, SDL would otherwise go on to another video
# driver (an off-screen one) and the figures would be for that.
export SDL_VIDEODRIVER=x11

row() { printf '%-14s %-44s %-30s %-18s %s\n' "$@"; }
note() { printf '%-14s   %s\n' "" "$1"; }

# The generated puzzle: the same size and seed give the same file.
[[ -x "$generate" ]] || { echo "bench: $generate is missing" >&2; exit 1; }
generated="$work/generated-${GEN_COLS}x${GEN_ROWS}.txt"
"${launch[@]}" "$generate" "$GEN_COLS" "$GEN_ROWS" --seed "$GEN_SEED" >"$generated"

# CPU time (user + system, all threads) of a process, in clock ticks, from /proc/PID/stat.
# The command name is in parentheses and may hold blanks, so the fields are counted after it.
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo $((${12} + ${13}))
}

# Starts the real program on a puzzle in a scratch folder, waits for its click prompt and
# samples its CPU use while it waits for the click; then ends it.
idle_cpu() {
  local label=$1 puzzle=$2 dir out t0 t1 c0 c1 hz
  dir=$(mktemp -d "$work/run.XXXXXX")
  cp -- "$puzzle" "$dir/quillo-puzzle.txt"
  out="$dir/console.txt"
  (cd "$dir" && exec "${launch[@]}" "$quillo" </dev/null >"$out" 2>"$dir/errors.txt") &
  quillo_pid=$!
  for _ in $(seq 200); do
    grep -q 'Click the mouse anywhere to begin!' "$out" 2>/dev/null && break
    kill -0 "$quillo_pid" 2>/dev/null || break
    sleep 0.05
  done
  if ! grep -q 'Click the mouse anywhere to begin!' "$out" 2>/dev/null; then
    row "$label" "idle CPU during the click wait" "no prompt" "< 1 %" "MISS"
    note "$(cat "$dir/errors.txt")"
  else
    hz=$(getconf CLK_TCK)
    t0=$(date +%s%N)
    c0=$(cpu_ticks "$quillo_pid")
    sleep "$IDLE_SECONDS"
    c1=$(cpu_ticks "$quillo_pid")
    t1=$(date +%s%N)
    awk -v ticks=$((c1 - c0)) -v hz="$hz" -v ns=$((t1 - t0)) -v label="$label" \
      -v comm="$(<"/proc/$quillo_pid/comm")" -v pid="$quillo_pid" 'BEGIN {
      seconds = ns / 1e9
      pct = 100 * ticks / hz / seconds
      printf "%-14s %-44s %-30s %-18s %s\n", label, "idle CPU during the click wait",
        sprintf("%.2f %% of a core", pct), "< 1 %", (pct < 1 ? "PASS" : "MISS")
      printf "%-14s   %s (pid %d): %d ticks of 1/%d s in %.2f s, from /proc/PID/stat\n", "",
        comm, pid, ticks, hz, seconds
    }'
  fi
  kill "$quillo_pid" 2>/dev/null || true
  wait "$quillo_pid" 2>/dev/null || true
  quillo_pid=
}

cpu_model=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo)
echo "Quillo bench: $(nproc) CPUs, ${cpu_model:-unknown CPU}, Linux $(uname -r)${launch:+, under $(/usr/lib/wine/wine64 --version 2>/dev/null || echo Wine)}"
echo "X server: Xvfb $DISPLAY${launch:+ of the Wine session}, 1280x1024x24; generated puzzle: quillo-generate $GEN_COLS $GEN_ROWS --seed $GEN_SEED"
echo
row "puzzle" "figure" "value" "target" "result"
for entry in "bundled|$bundled" "gen ${GEN_COLS}x${GEN_ROWS}|$generated"; do
  label=${entry%%|*}
  puzzle=${entry#*|}
  "${launch[@]}" "$bench" "$puzzle" "$label"
  "${launch[@]}" "$bench" "$puzzle" "$label" --only cost --zoom 2
  # With the inspector panel open: the pacing of a whole run, and the panel's drawing.
  "${launch[@]}" "$bench" "$puzzle" "$label" --only run --panel yes
  "${launch[@]}" "$bench" "$puzzle" "$label" --only panel
  "${launch[@]}" "$bench" "$puzzle" "$label" --only panel --zoom 2
  "${launch[@]}" "$search_bench" "$puzzle" "$label"
  idle_cpu "$label" "$puzzle"
  if [[ -n "$site" ]]; then
    # The editor's 40 x 40 check is the same for either puzzle: measured once, with the first.
    editor=()
    [[ "$label" == bundled ]] && editor=(--editor)
    node "$root/bench/web_bench.mjs" "$site" "$puzzle" "$label" "$build/tools/quillo-check" \
      "${editor[@]}" ||
      row "$label" "browser run, scale 1: wall / sum of pauses" "did not run" "<= 1.01" "MISS"
    node "$root/bench/web_bench.mjs" "$site" "$puzzle" "$label" "$build/tools/quillo-check" \
      --panel ||
      row "$label, panel" "browser run, scale 1: wall / sum of pauses" "did not run" "<= 1.01" "MISS"
  fi
  echo
done

# Recording sizes: the bytes of a --record file against those of the same animation after
# gifsicle -O3, for the bundled puzzle and generated boards from 29 x 29 to 200 x 200; on the
# Linux build only.
if [[ ${#launch[@]} -eq 0 ]]; then
  for size in bundled 29 50 100 200; do
    if [[ "$size" == bundled ]]; then
      label=bundled
      puzzle=$bundled
    else
      label="gen ${size}x${size}"
      puzzle="$work/generated-${size}x${size}.txt"
      "$generate" "$size" "$size" --seed "$GEN_SEED" >"$puzzle"
    fi
    gif="$work/recording.gif"
    if ! "$quillo" --record "$gif" "$puzzle" </dev/null >/dev/null 2>"$work/record.log" ||
      ! command -v gifsicle >/dev/null ||
      ! gifsicle -O3 "$gif" -o "$work/optimized.gif" 2>/dev/null; then
      row "$label" "recording bytes / gifsicle -O3 bytes" "did not run" "<= 1.5" "MISS"
      continue
    fi
    awk -v ours="$(stat -c %s "$gif")" -v theirs="$(stat -c %s "$work/optimized.gif")" \
      -v label="$label" -v figure="recording bytes / gifsicle -O3 bytes" 'BEGIN {
      ratio = ours / theirs
      printf "%-14s %-44s %-30s %-18s %s\n", label, figure,
        sprintf("%d / %d = %.2f", ours, theirs, ratio), "<= 1.5", (ratio <= 1.5 ? "PASS" : "MISS")
    }'
  done
  echo
fi

# Moving through the show (Google Benchmark): for the bundled puzzle at zoom 1 and 2, a
# generated 1000 x 1000 puzzle whose show has some 49,000 steps, and a show of a million steps
# for the timeline's memory. The Windows build has no Google Benchmark.
big="$work/generated-1000x1000.txt"
"${launch[@]}" "$generate" 1000 1000 --seconds 1000 --seed "$GEN_SEED" >"$big"
"${launch[@]}" "$search_bench" "$big" "gen 1000x1000"
echo
timeline="$build/bench/timeline_bench"
if [[ -x "$timeline" ]]; then
  "$timeline" "bundled=$bundled" "gen 1000x1000=$big" --million
  echo
  "$timeline" "bundled=$bundled" --zoom 2
fi
