#!/usr/bin/env bash
# Times the renderer over a long file: the plug-in at 1x, 2x and 4x oversampling in HARD and
# SOFT mode against a pass-through (the same program with "Bypass" on), one after the other
# in one run. Reports each render's real-time factor (audio length / render time, as the
# renderer measures it around its block loop) and the wall time of the whole command.
#   bash scripts/bench-render.sh [SECONDS]   (default 120 seconds of audio)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${1:-120}"
jobs="${NORVIK_JOBS:-$(nproc)}"
render="$root/build/linux/render"

bash scripts/setup.sh
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/linux -j "$jobs" --target render >/dev/null

work="$root/build/bench-render"
mkdir -p "$work"
long="$work/long.wav"
# The long input: the built-in demo, stereo 44100 Hz, passed through unchanged (Bypass on).
"$render" --quiet --float --set Bypass=1 --demo "$long" --demo-seconds "$seconds"

printf '%-22s %14s %12s\n' "configuration" "real-time" "wall (s)"
run() {
  local name="$1"
  shift
  local start end summary factor
  start=$(date +%s.%N)
  summary=$("$render" --no-progress "$@" "$long" "$work/out.wav")
  end=$(date +%s.%N)
  factor=$(sed -n 's/^  real-time *\([0-9.]*x\).*/\1/p' <<<"$summary")
  awk -v n="$name" -v f="$factor" -v s="$start" -v e="$end" 'BEGIN { printf "%-22s %14s %12.2f\n", n, f, e - s }'
}
run "pass-through (Bypass)" --set Bypass=1
for mode in hard soft; do
  for step in 0 1 2; do
    factor=$((1 << step))
    run "${factor}x ${mode^^}" --set "Dynamics oversampling=$step" --set "HARD / SOFT=$mode"
  done
done
echo "($seconds s of stereo audio at 44100 Hz, 512-frame blocks, 32-bit processing; nproc $(nproc))"
