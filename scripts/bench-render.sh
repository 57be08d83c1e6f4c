#!/usr/bin/env bash
# Times the renderer over a long file, one after the other in one run:
#  - the copy-only baseline: render_copy reads and writes the file through the renderer's own
#    audio file layer and nothing else;
#  - the renderer with the host tests' probe module (which only scales samples): the
#    renderer's own overhead (reading, both meters of input and output, conversions, the
#    block loop, writing), and its ratio to the baseline; then the same with --quiet, which
#    measures nothing (no figures are reported), so that only the render itself is left;
#  - the plug-in at 1x, 2x and 4x oversampling in HARD and SOFT mode against a pass-through
#    (the same program with "Bypass" on);
#  - with --report, the probe and the plug-in at 1x and 4x HARD each with a report page,
#    right after the same render with its summary alone, with the page's cost as the ratio
#    of the two CPU times (not measured with a baseline build, whose renderer may not have
#    the option).
# With NORVIK_BENCH_BASELINE=BUILD_FOLDER (another build, of main before a change, say)
# every renderer row is measured with that build's renderer and modules as well, right
# after the row it compares with.
# CPU seconds (user + system) and wall seconds of each command, medians of REPEATS runs
# (default 3), and the renderer's own real-time factor (audio length / the time of its
# block loop).
#   bash scripts/bench-render.sh [SECONDS] [REPEATS] [ROWS]
# (default 120 seconds of audio, 3 runs; ROWS "renderer" stops after the probe rows, "report"
# measures the probe rows and the report rows)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${1:-120}"
repeats="${2:-3}"
rows="${3:-all}"
jobs="${NORVIK_JOBS:-$(nproc)}"
build="$root/build/linux"
render="$build/render"

bash scripts/setup.sh
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/linux -j "$jobs" --target render render_copy norvik_probe >/dev/null

work="$root/build/bench-render"
mkdir -p "$work"
long="$work/long.wav"
# The long input: the built-in demo, stereo 44100 Hz, passed through unchanged (Bypass on).
"$render" --quiet --float --set Bypass=1 --demo "$long" --demo-seconds "$seconds"

# Runs a command `repeats` times; prints the medians of CPU (user + system) and wall
# seconds, and of the real-time factor the renderer reports (when it does).
measure() {
  local cpu=() wall=() factor=() summary timing
  for ((i = 0; i < repeats; i++)); do
    timing=$( { TIMEFORMAT='%U %S %R'; time "$@" >"$work/summary.txt"; } 2>&1 | tail -n 1)
    summary=$(cat "$work/summary.txt")
    cpu+=("$(awk '{ print $1 + $2 }' <<<"$timing")")
    wall+=("$(awk '{ print $3 }' <<<"$timing")")
    factor+=("$(sed -n 's/^  real-time *\([0-9.]*\)x.*/\1/p' <<<"$summary")")
  done
  median() { printf '%s\n' "$@" | grep . | sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'; }
  echo "$(median "${cpu[@]}") $(median "${wall[@]}") $(median "${factor[@]}")"
}

baseline="${NORVIK_BENCH_BASELINE:-}"

# row NAME CPU WALL FACTOR [EXTRA]
row() {
  local name="$1" cpu="$2" wall="$3" factor="$4" extra="${5:-}"
  [ "$factor" = "-" ] || factor="${factor}x"
  printf '%-26s %8s %8s %10s  %s\n' "$name" "$cpu" "$wall" "$factor" "$extra"
}

# ratio CPU WALL: a command's CPU and wall time against the copy's.
ratio() {
  awk -v p="$1" -v c="$copy_cpu" -v pw="$2" -v cw="$copy_wall" \
    'BEGIN { printf "%.1fx / %.1fx the copy", p / c, pw / cw }'
}

# both NAME WITH_RATIO ARGS...: the renderer with ARGS (and --module PROBE for the word
# "probe"), then the baseline's renderer the same way, one row each.
both() {
  local name="$1" with_ratio="$2"
  shift 2
  local folder label cpu wall factor extra args
  for folder in "$build" ${baseline:+"$baseline"}; do
    args=()
    for word in "$@"; do
      if [ "$word" = probe ]; then args+=(--module "$folder/tests/host/norvik_probe.vst3"); else args+=("$word"); fi
    done
    read -r cpu wall factor < <(measure "$folder/render" "${args[@]}" "$long" "$work/out.wav")
    extra=""
    [ "$with_ratio" = yes ] && extra="$(ratio "$cpu" "$wall")"
    label="$name"
    [ "$folder" = "$build" ] || label="  baseline"
    row "$label" "$cpu" "$wall" "$factor" "$extra"
  done
}

# report NAME ARGS...: a render with ARGS and its summary, then the same with --report,
# one row each, the second with its CPU time against the first's.
report() {
  local name="$1" args=() cpu wall factor cpu2 wall2 factor2
  shift
  for word in "$@"; do
    if [ "$word" = probe ]; then args+=(--module "$build/tests/host/norvik_probe.vst3"); else args+=("$word"); fi
  done
  read -r cpu wall factor < <(measure "$build/render" --no-progress "${args[@]}" "$long" "$work/out.wav")
  row "$name" "$cpu" "$wall" "$factor"
  read -r cpu2 wall2 factor2 < <(measure "$build/render" --no-progress --report "$work/report.html" "${args[@]}" "$long" "$work/out.wav")
  row "  with --report" "$cpu2" "$wall2" "$factor2" "$(awk -v a="$cpu2" -v b="$cpu" 'BEGIN { printf "CPU %+.1f %%", 100 * (a / b - 1) }')"
}

printf '%-26s %8s %8s %10s\n' "configuration" "CPU (s)" "wall (s)" "real-time"
read -r copy_cpu copy_wall _ < <(measure "$build/render_copy" "$long" "$work/copy.wav")
row "copy only (file layer)" "$copy_cpu" "$copy_wall" "-"
both "renderer, probe module" yes --no-progress probe
both "the same, --quiet" yes --quiet probe
if [ "$rows" = all ]; then
  both "pass-through (Bypass)" no --no-progress --set Bypass=1
  for mode in hard soft; do
    for step in 0 1 2; do
      both "$((1 << step))x ${mode^^}" no --no-progress --set "Dynamics oversampling=$step" --set "HARD / SOFT=$mode"
    done
  done
fi
if [ "$rows" = all ] || [ "$rows" = report ]; then
  report "probe, summary" probe
  report "1x HARD, summary" --set "Dynamics oversampling=0" --set "HARD / SOFT=hard"
  report "4x HARD, summary" --set "Dynamics oversampling=2" --set "HARD / SOFT=hard"
  echo "(report page: $(wc -c <"$work/report.html") bytes)"
fi
echo "($seconds s of stereo audio at 44100 Hz in 32-bit float WAV, 512-frame blocks, 32-bit processing;"
echo " medians of $repeats runs; nproc $(nproc); \"x / y the copy\": CPU and wall time against the copy's)"
