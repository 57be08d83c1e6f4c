#!/usr/bin/env bash
# The Windows renderer, run under Wine, writes what the Linux renderer writes for the same
# input: WAV, AIFF and FLAC inputs of every word length, written to every container with
# --bits and --float. Renders through the plug-in's bypass test the files alone and must
# give the same samples exactly; limited renders may differ by the C libraries' pow within
# one step of the output's word (float: 1e-6). Formats and warnings must be the same, and
# so must the report page, apart from the paths and the render's timing.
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
# Both sides' files are read by one reader: the native one where it is built (libsndfile as
# Linux has it), else the Windows one.
compare() {
  if [ -x "$root/build/linux/tests/render/render_wav_diff" ]; then
    "$root/build/linux/tests/render/render_wav_diff" "$@"
  else
    wine_run "$wav_diff" "$@"
  fi
}

# The inputs: three seconds of the built-in demo (24-bit WAV), passed through unchanged
# (Bypass) into the other containers and word lengths.
"$linux_render" --quiet --demo "$work/in24.wav" --demo-seconds 3
make_input() { "$linux_render" --quiet --set Bypass=1 "$@" 2>/dev/null; }
make_input --bits 16 "$work/in24.wav" "$work/in16.aiff"
make_input "$work/in24.wav" "$work/in24.flac"
make_input --bits 16 "$work/in24.wav" "$work/in16.flac"
make_input --float "$work/in24.wav" "$work/in32f.wav"
make_input --bits 32 "$work/in24.wav" "$work/in32.aiff"

# input | output | tolerance | options (underscores stand for blanks inside one argument)
cases=(
  "in24.wav|out.aiff|0|--set Bypass=1"
  "in16.aiff|out.flac|0|--set Bypass=1"
  "in24.flac|out.wav|0|--set Bypass=1 --bits 16"
  "in32f.wav|out.flac|0|--set Bypass=1"
  "in16.flac|out.aiff|0|--set Bypass=1 --bits 32"
  "in32.aiff|out.wav|0|--set Bypass=1 --float"
  "in24.wav|out.wav|1.2e-7|--set Threshold=-8"
  "in16.aiff|out.aiff|3.1e-5|--set Threshold=-8 --set HARD_/_SOFT=soft --set Dynamics_oversampling=1"
  "in24.flac|out.flac|1.2e-7|--set Threshold=-4 --set Dynamics_oversampling=2 --double --block-size 333"
  "in32f.wav|out.wav|1e-6|--float --set Threshold=-6"
  "in24.wav|out.flac|3.1e-5|--preset CD_Master_16-bit --bits 16"
)
status=0
for case in "${cases[@]}"; do
  IFS='|' read -r input output tolerance options <<<"$case"
  read -r -a words <<<"$options"
  args=()
  for word in "${words[@]}"; do args+=("${word//_/ }"); done
  echo "case: $input -> $output $options"
  "$linux_render" --quiet "${args[@]}" "$work/$input" "$work/linux-$output" 2>"$work/linux.err"
  wine_run "$windows_render" --quiet "${args[@]}" "$work/$input" "$work/windows-$output" 2>"$work/windows.err"
  compare "$work/linux-$output" "$work/windows-$output" "$tolerance" || status=1
  if ! diff <(cat "$work/linux.err") <(tr -d '\r' <"$work/windows.err"); then
    echo "the warnings differ"
    status=1
  fi
  sed 's/^/  /' "$work/linux.err"
done

# The report pages, with what may differ masked: the output's and the module's paths and
# the real-time factor.
"$linux_render" --quiet --float --set Threshold=-8 --report "$work/linux.html" "$work/in32f.wav" "$work/linux.wav"
wine_run "$windows_render" --quiet --float --set Threshold=-8 --report "$work/windows.html" "$work/in32f.wav" "$work/windows.wav"
mask() {
  sed -E -e 's#(<p class="line">.* → ).*(</p>)#\1OUTPUT\2#' \
    -e 's#(<th scope="row">(Output|Module|Real-time factor)</th><td>).*(</td>)#\1MASKED\3#' "$1"
}
# Masked into files first: a mask that fails must fail the test, not compare two empty texts.
mask "$work/linux.html" >"$work/linux.masked"
mask "$work/windows.html" >"$work/windows.masked"
[ -s "$work/linux.masked" ] || { echo "no report page to compare"; exit 1; }
if ! diff "$work/linux.masked" "$work/windows.masked" >"$work/page.diff"; then
  echo "the report pages differ:"
  head -n 40 "$work/page.diff"
  status=1
else
  echo "report pages: the same apart from paths and timing"
fi
exit "$status"
