#!/usr/bin/env bash
# Renders the same inputs with two renderers (or two modules) and compares the output
# samples byte for byte: every oversampling factor in HARD and SOFT, 32- and 64-bit processing, several
# block sizes and EQ settings (flat; every band of the left/right bank boosted or cut; every
# band of both banks active with the mid/side result heard), at 44100, 48000, 96000 and 192000 Hz. Use it to show that a change of the
# signal chain keeps the output bit-identical, e.g. a build of main against yours:
#
#   bash scripts/compare-renders.sh /path/to/main/build/linux/render build/linux/render
#   bash scripts/compare-renders.sh /path/to/main/build/windows/render.exe build/windows/render.exe
#   bash scripts/compare-renders.sh --candidate-module build/linux/reference/NorvikQuenmarMasteringLimiterReference.vst3 \
#        build/linux/render build/linux/render
#
# A renderer ending in .exe runs under Wine (scripts/wine-run.sh). Each renderer uses the
# module next to it unless --baseline-module / --candidate-module name another.
#
# Then, with every dither (legacy filtered, TPDF at 16, 20 and 24 bits) at every factor and
# at ceilings of 0, -0.3 and -30 dB, the candidate must write the baseline's samples with only
# those above the ceiling clipped to it (the ceiling clip is the last stage, after both
# dithers; a baseline from before that clip may hold samples over it). The comparison runs
# the test tool render_wav_diff from the candidate's build folder (tests/render/), or the
# one --wav-diff names.
# Options: --seconds S (length of the demo material, default 3), --keep DIR (keep the
# inputs and outputs there). Exit status 0 when every output is identical, 1 otherwise.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

seconds=3
keep=""
baseline_module=()
candidate_module=()
wav_diff=""
while [ $# -gt 2 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    --baseline-module) baseline_module=(--module "$2"); shift 2 ;;
    --candidate-module) candidate_module=(--module "$2"); shift 2 ;;
    --wav-diff) wav_diff="$2"; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
if [ $# -ne 2 ]; then
  sed -n '2,24p' "${BASH_SOURCE[0]}" >&2
  exit 2
fi
baseline="$1"
candidate="$2"
if [ -z "$wav_diff" ]; then
  wav_diff="$(dirname "$candidate")/tests/render/render_wav_diff"
  if [[ "$candidate" == *.exe ]]; then wav_diff+=".exe"; fi
fi
if [ ! -f "$wav_diff" ]; then
  echo "no render_wav_diff at $wav_diff (build the test tools, or name one with --wav-diff)" >&2
  exit 2
fi

if [ -n "$keep" ]; then
  work="$keep"
  mkdir -p "$work"
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi

# run RENDERER ARGS...: a native renderer directly, a Windows one under Wine.
run() {
  local program="$1"
  shift
  if [[ "$program" == *.exe ]]; then
    bash "$root/scripts/wine-run.sh" "$program" "$@"
  else
    "$program" "$@"
  fi
}

# The same 32-bit float samples declared at another rate: the WAV header's sample rate and
# byte rate (offsets 24 and 28 of the format chunk that leads the file) rewritten.
with_rate() {
  local source="$1" rate="$2" target="$3"
  cp "$source" "$target"
  local bytes=$((rate * 8))  # stereo 32-bit float
  for pair in "24 $rate" "28 $bytes"; do
    set -- $pair
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($2 & 255)) $((($2 >> 8) & 255)) \
      $((($2 >> 16) & 255)) $((($2 >> 24) & 255)))" |
      dd of="$target" bs=1 seek="$1" conv=notrunc status=none
  done
}

# same_samples A B: identical from the "data" chunk on (the sample data), wherever it starts.
# The header before it may hold a PEAK chunk whose timestamp is the time of writing
# (libsndfile writes one; Windows renderers from before it read through libsndfile did not).
same_samples() {
  local a b
  a=$(grep -obUa 'data' "$1" | head -n 1 | cut -d: -f1)
  b=$(grep -obUa 'data' "$2" | head -n 1 | cut -d: -f1)
  [ -n "$a" ] && [ -n "$b" ] && [ $(($(stat -c %s "$1") - a)) = $(($(stat -c %s "$2") - b)) ] &&
    cmp -s -i "$a:$b" "$1" "$2"
}

# Inputs, made by the baseline: the built-in demo; a bright version with overs above full
# scale (the EQ's high band at +18 dB near Nyquist, no limiting, float output); the demo at
# the other rates of the latency table.
echo "making inputs in $work"
run "$baseline" "${baseline_module[@]}" --quiet --float --set Bypass=1 --demo "$work/demo.wav" \
  --demo-seconds "$seconds"
run "$baseline" "${baseline_module[@]}" --quiet --float --set "HIGH Frequency=20000" --set "HIGH Gain=18" \
  --set "HIGH Q=0.2" --set "Threshold=0" "$work/demo.wav" "$work/bright.wav"
for rate in 48000 96000 192000; do
  with_rate "$work/demo.wav" "$rate" "$work/demo-$rate.wav"
done

blocks=(512 333 4096 64)
# EQ settings, taken in turn (three of them against four block sizes, so that each meets
# every block size): flat; the left/right bank with all four bands boosted or cut; both
# banks active with "EQ channel" on the mid/side result.
eq_stereo=(--set "LOW Gain=6" --set "LOW MID Gain=-4" --set "LOW MID Q=3" --set "HIGH MID Gain=3"
           --set "HIGH Gain=-5" --set "HIGH Q=0.5")
eq_midside=("${eq_stereo[@]}" --set "MID LOW Gain=4" --set "MID LOW MID Gain=2" --set "MID HIGH MID Gain=-3"
            --set "MID HIGH Gain=3" --set "SIDE LOW Gain=-2" --set "SIDE LOW MID Gain=5" --set "SIDE HIGH MID Gain=1"
            --set "SIDE HIGH Gain=2" --set "EQ channel=Mid")
eq_names=(flat stereo midside)
status=0
count=0
for input in demo bright demo-48000 demo-96000 demo-192000; do
  for step in 0 1 2; do
    if [ "$input" = demo-192000 ] && [ "$step" = 2 ]; then
      continue  # 4x is not offered above 96000 Hz
    fi
    for mode in hard soft; do
      for precision in 32 64; do
        block="${blocks[$((count % ${#blocks[@]}))]}"
        eq="${eq_names[$((count % ${#eq_names[@]}))]}"
        count=$((count + 1))
        args=(--quiet --float --block-size "$block" --set "Threshold=-6" --set "HARD / SOFT=$mode"
              --set "Dynamics oversampling=$step")
        case "$eq" in
          stereo) args+=("${eq_stereo[@]}") ;;
          midside) args+=("${eq_midside[@]}") ;;
        esac
        if [ "$precision" = 64 ]; then args+=(--double); fi
        name="$input-$((1 << step))x-$mode-$precision-b$block-eq-$eq"
        run "$baseline" "${baseline_module[@]}" "${args[@]}" "$work/$input.wav" "$work/$name-baseline.wav"
        run "$candidate" "${candidate_module[@]}" "${args[@]}" "$work/$input.wav" "$work/$name-candidate.wav"
        if same_samples "$work/$name-baseline.wav" "$work/$name-candidate.wav"; then
          printf '%-40s identical\n' "$name"
        else
          printf '%-40s DIFFERENT\n' "$name"
          status=1
        fi
      done
    done
  done
done

# Dithered renders at the ceiling: identical but for the baseline's samples over it.
dithers=("legacy:--set Dither_Algorithm=Legacy_filtered"
         "tpdf16:--set Dither_Algorithm=TPDF --set TPDF_Target_Bits=0"
         "tpdf20:--set Dither_Algorithm=TPDF --set TPDF_Target_Bits=1"
         "tpdf24:--set Dither_Algorithm=TPDF --set TPDF_Target_Bits=2")
dithered=0
for entry in "${dithers[@]}"; do
  dither="${entry%%:*}"
  read -r -a words <<<"${entry#*:}"
  dither_args=()
  for word in "${words[@]}"; do dither_args+=("${word//_/ }"); done
  for step in 0 1 2; do
    for ceiling in 0.00 -0.30 -30.00; do
      block="${blocks[$((count % ${#blocks[@]}))]}"
      count=$((count + 1))
      dithered=$((dithered + 1))
      args=(--quiet --float --block-size "$block" --set "Threshold=-6" --set "Output Ceiling=$ceiling"
            --set "Dynamics oversampling=$step" --set "Dither YES / NO=YES" "${dither_args[@]}")
      name="demo-$((1 << step))x-$dither-ceiling$ceiling-b$block"
      run "$baseline" "${baseline_module[@]}" "${args[@]}" "$work/demo.wav" "$work/$name-baseline.wav"
      run "$candidate" "${candidate_module[@]}" "${args[@]}" "$work/demo.wav" "$work/$name-candidate.wav"
      if same_samples "$work/$name-baseline.wav" "$work/$name-candidate.wav"; then
        printf '%-40s identical\n' "$name"
      elif report=$(run "$wav_diff" "$work/$name-baseline.wav" "$work/$name-candidate.wav" 0 "$ceiling"); then
        printf '%-40s identical but for %s\n' "$name" "$(echo "$report" | head -n 1 | sed 's/ of .* over/ over/')"
      else
        printf '%-40s DIFFERENT (%s)\n' "$name" "$(echo "$report" | tail -n 1)"
        status=1
      fi
    done
  done
done

if [ "$status" = 0 ]; then
  echo "all $count renders identical ($dithered dithered ones but for samples the baseline put over the ceiling)"
else
  echo "some renders differ"
fi
exit "$status"
