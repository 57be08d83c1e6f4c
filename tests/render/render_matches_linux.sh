#!/usr/bin/env bash
# The Windows renderer, run under Wine, renders the same file as the Linux renderer to
# within float rounding: same settings, same input, 32-bit float output on both sides; and
# it writes the same report page, apart from the paths and the render's timing.
#   render_matches_linux.sh SOURCE_ROOT RENDER_EXE WAV_DIFF_EXE
set -euo pipefail
root="$1"
windows_render="$2"
wav_diff="$3"
linux_render="$root/build/linux/render"
if [ ! -x "$linux_render" ]; then
  echo "no native renderer in build/linux: skipped"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
wine_run() { bash "$root/scripts/wine-run.sh" "$@"; }

# The input: three seconds of the built-in demo, passed through unchanged (Bypass).
"$linux_render" --quiet --float --set Bypass=1 --demo "$work/in.wav" --demo-seconds 3
cases=(
  "--set Threshold=-8"
  "--set Threshold=-8 --set HARD_/_SOFT=soft --set Dynamics_oversampling=1"
  "--set Threshold=-4 --set Dynamics_oversampling=2 --double --block-size 333"
)
status=0
for case in "${cases[@]}"; do
  # Underscores stand for blanks inside one argument.
  read -r -a words <<<"$case"
  args=()
  for word in "${words[@]}"; do args+=("${word//_/ }"); done
  "$linux_render" --quiet --float "${args[@]}" "$work/in.wav" "$work/linux.wav"
  wine_run "$windows_render" --quiet --float "${args[@]}" "$work/in.wav" "$work/windows.wav"
  echo "case: $case"
  wine_run "$wav_diff" "$work/linux.wav" "$work/windows.wav" 1e-6 || status=1
done

# The report pages, with what may differ masked: the output's and the module's paths and
# the real-time factor.
"$linux_render" --quiet --float --set Threshold=-8 --report "$work/linux.html" "$work/in.wav" "$work/linux.wav"
wine_run "$windows_render" --quiet --float --set Threshold=-8 --report "$work/windows.html" "$work/in.wav" "$work/windows.wav"
mask() {
  sed -E -e 's|(<p class="line">.* → ).*(</p>)|\1OUTPUT\2|' \
    -e 's|(<th scope="row">(Output|Module|Real-time factor)</th><td>).*(</td>)|\1MASKED\3|' "$1"
}
if ! diff <(mask "$work/linux.html") <(mask "$work/windows.html") >"$work/page.diff"; then
  echo "the report pages differ:"
  head -n 40 "$work/page.diff"
  status=1
else
  echo "report pages: the same apart from paths and timing"
fi
exit "$status"
