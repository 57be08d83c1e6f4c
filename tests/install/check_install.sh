#!/usr/bin/env bash
# Installs the build with `cmake --install` into temporary prefixes and checks that each
# layout holds exactly what hosts scan (the complete bundle, the factory presets in the
# plug-in's preset folder, the renderer; on Linux its man page and the documents, on
# Windows the licences next to the renderer), that the installation ends by saying where
# the products went (with a hint when the renderer's folder is not on PATH), and that the
# installed renderer, run from there, finds the installed module and presets by itself.
#   check_install.sh CMAKE BUILD_DIR linux|windows RUNNER BUNDLE PRESETS_DIR PRESET_FOLDER
#                    PACKAGE_NAME SOURCE_DIR NAME...
# RUNNER runs the installed renderer (env natively, scripts/wine-run.sh for Windows).
set -uo pipefail
cmake="$1" build="$2" system="$3" runner="$4" bundle="$5" presets_dir="$6" preset_folder="$7"
package_name="$8" source_dir="$9"
shift 9
names=("$@")
bundle_name="$(basename "$bundle")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"

# install_into LABEL ROOT [cmake --install arguments...]: installs quietly, ROOT is where
# the files must land (the prefix, or DESTDIR followed by the prefix); the output stays in
# $work/LABEL.log.
install_into() {
  local label="$1" root="$2"
  shift 2
  if ! "$cmake" --install "$build" "$@" >"$work/$label.log" 2>&1; then
    cat "$work/$label.log"
    fail "$label: cmake --install failed"
  fi
}

# expect_summary LABEL BUNDLE PRESETS PROGRAM hint|no-hint: the installation's last lines
# name where the three products went, and the PATH hint is there or not.
expect_summary() {
  local label="$1" log="$work/$1.log" bundle_path="$2" preset_path="$3" program_path="$4" hint="$5"
  grep -qF -- "the plug-in bundle:  $bundle_path" "$log" || fail "$label: the summary does not name the bundle $bundle_path"
  grep -qF -- "the factory presets: $preset_path" "$log" || fail "$label: the summary does not name the presets $preset_path"
  grep -qF -- "the renderer:        $program_path" "$log" || fail "$label: the summary does not name the renderer $program_path"
  if [ "$hint" = hint ]; then
    grep -qF -- "$(dirname "$program_path") is not on PATH: call the renderer as $program_path" "$log" ||
      fail "$label: no hint that the renderer's folder is not on PATH"
  elif grep -qF -- "is not on PATH" "$log"; then
    fail "$label: a PATH hint although the renderer's folder is on PATH or staged"
  fi
  [ "$(tail -n 1 "$log" | grep -c 'Installing:')" -eq 0 ] || fail "$label: the summary is not at the end"
}

# expect_layout LABEL ROOT BUNDLES PRESET_ROOT PROGRAM [INSTALLED=SOURCE...]: exactly the
# built bundle (every file the same), the factory presets, the program and the further
# files named (each the same as its source), and nothing else.
expect_layout() {
  local label="$1" root="$2" bundles="$3" preset_root="$4" program="$5"
  shift 5
  local expected=() pair
  for pair in "$@"; do
    expected+=("${pair%%=*}")
    cmp -s "${pair#*=}" "$root/${pair%%=*}" || fail "$label: ${pair%%=*} missing or different from ${pair#*=}"
  done
  while IFS= read -r file; do
    expected+=("$bundles/$bundle_name/$file")
    cmp -s "$bundle/$file" "$root/$bundles/$bundle_name/$file" || fail "$label: $bundles/$bundle_name/$file missing or different from the build's"
  done < <(cd "$bundle" && find . -type f | sed 's|^\./||')
  for name in "${names[@]}"; do
    expected+=("$preset_root/$preset_folder/$name.vstpreset")
    cmp -s "$presets_dir/$name.vstpreset" "$root/$preset_root/$preset_folder/$name.vstpreset" ||
      fail "$label: preset \"$name\" missing or different"
  done
  expected+=("$program")
  [ -x "$root/$program" ] || fail "$label: $program is not an executable"
  expect_only "$label" "$root" "${expected[@]}"
}

# expect_render LABEL PROGRAM HOME TEXT...: the installed renderer renders with the first
# factory preset, and its summary (separators as /) contains every TEXT.
expect_render() {
  local label="$1" program="$2" home="$3"
  shift 3
  local out
  if ! out="$(HOME="$home" "$runner" "$program" --preset "${names[0]}" --demo "$work/$label.wav" --demo-seconds 0.2 2>&1)"; then
    echo "$out"
    fail "$label: the installed renderer failed"
    return
  fi
  out="$(tr '\\' '/' <<<"$out")"
  for text in "$@"; do
    grep -qF -- "$text" <<<"$out" || { echo "$out"; fail "$label: the summary lacks \"$text\""; }
  done
}

mkdir -p "$work/home" "$work/empty"
program_name=quenmar-render
if [ "$system" = linux ]; then
  binary="Contents/x86_64-linux/${bundle_name%.vst3}.so"
  [ -f "$bundle/$binary" ] || fail "the built bundle lacks $binary"
  # share/ below each layout's root: the man page and the package's documents.
  share_files() {
    echo "$1/man/man1/$program_name.1.gz=$build/packaging/$program_name.1.gz"
    echo "$1/doc/$package_name/copyright=$source_dir/packaging/copyright"
    echo "$1/doc/$package_name/changelog.gz=$build/packaging/changelog.gz"
  }
  mapfile -t user_share < <(share_files .local/share)
  mapfile -t system_share < <(share_files share)
  plain_path="/usr/bin:/bin"

  # Per-user: the prefix is the home folder; ~/.local/bin is not on PATH here.
  PATH="$plain_path" HOME="$work/home" install_into user "$work/home" --prefix "$work/home"
  expect_layout user "$work/home" .vst3 .vst3/presets ".local/bin/$program_name" "${user_share[@]}"
  expect_summary user "$work/home/.vst3/$bundle_name" "$work/home/.vst3/presets/$preset_folder" \
    "$work/home/.local/bin/$program_name" hint
  expect_render user "$work/home/.local/bin/$program_name" "$work/empty" \
    "module          $work/home/.vst3/$bundle_name" \
    "preset ${names[0]} ($work/home/.vst3/presets/$preset_folder/${names[0]}.vstpreset)"

  # System: any other prefix; its bin/ is on PATH (spelt with a trailing slash).
  PATH="$work/usr/bin/:$plain_path" HOME="$work/home" install_into system "$work/usr" --prefix "$work/usr"
  expect_layout system "$work/usr" lib/vst3 share/vst3/presets "bin/$program_name" "${system_share[@]}"
  expect_summary system "$work/usr/lib/vst3/$bundle_name" "$work/usr/share/vst3/presets/$preset_folder" \
    "$work/usr/bin/$program_name" no-hint
  expect_render system "$work/usr/bin/$program_name" "$work/empty" \
    "module          $work/usr/lib/vst3/$bundle_name" \
    "preset ${names[0]} ($work/usr/share/vst3/presets/$preset_folder/${names[0]}.vstpreset)"

  # A package staged with DESTDIR for the prefix /usr/local: the summary names the staged
  # files, and gives no PATH hint for a folder that is not where they will run.
  PATH="$plain_path" HOME="$work/home" DESTDIR="$work/stage" install_into staged "$work/stage" --prefix /usr/local
  expect_layout staged "$work/stage/usr/local" lib/vst3 share/vst3/presets "bin/$program_name" "${system_share[@]}"
  expect_summary staged "$work/stage/usr/local/lib/vst3/$bundle_name" \
    "$work/stage/usr/local/share/vst3/presets/$preset_folder" "$work/stage/usr/local/bin/$program_name" no-hint
  [ "$(cd "$work/stage" && ls -A)" = usr ] || fail "staged: files outside the prefix"

  # A renderer kept elsewhere finds the per-user install through $HOME.
  mkdir -p "$work/elsewhere"
  cp "$work/home/.local/bin/$program_name" "$work/elsewhere/$program_name"
  expect_render elsewhere "$work/elsewhere/$program_name" "$work/home" \
    "module          $work/home/.vst3/$bundle_name" \
    "preset ${names[0]} ($work/home/.vst3/presets/$preset_folder/${names[0]}.vstpreset)"
  # ... and, without one, says where it looked (unless this machine has a system install).
  if [ ! -e "/usr/lib/vst3/$bundle_name" ] && [ ! -e "/usr/local/lib/vst3/$bundle_name" ]; then
    out="$(HOME="$work/empty" "$work/elsewhere/$program_name" --demo "$work/none.wav" 2>&1)"
    code=$?
    [ "$code" -eq 3 ] || fail "no module: exit code $code, not 3"
    grep -qF "$work/empty/.vst3/$bundle_name" <<<"$out" || { echo "$out"; fail "no module: the places searched are not named"; }
    [ ! -e "$work/none.wav" ] || fail "no module: an output was written"
  fi
else
  binary="Contents/x86_64-win/$bundle_name"
  [ -f "$bundle/$binary" ] || fail "the built bundle folder lacks $binary"
  licenses=()
  for license in "$build"/licenses/*; do
    licenses+=("bin/licenses/$(basename "$license")=$license")
  done
  [ "${#licenses[@]}" -gt 0 ] || fail "the build has no licences to install"
  install_into windows "$work/pkg" --prefix "$work/pkg"
  expect_layout windows "$work/pkg" VST3 "VST3 Presets" "bin/$program_name.exe" "${licenses[@]}"
  expect_summary windows "$work/pkg/VST3/$bundle_name" "$work/pkg/VST3 Presets/$preset_folder" \
    "$work/pkg/bin/$program_name.exe" no-hint
  expect_render windows "$work/pkg/bin/$program_name.exe" "$work/empty" \
    "$(basename "$work")/pkg/VST3/$bundle_name" \
    "$(basename "$work")/pkg/VST3 Presets/$preset_folder/${names[0]}.vstpreset"
  # The Windows renderer makes the same preset files as the Linux one.
  linux_presets="$build/../linux/presets/$preset_folder"
  if [ -d "$linux_presets" ]; then
    for name in "${names[@]}"; do
      cmp -s "$presets_dir/$name.vstpreset" "$linux_presets/$name.vstpreset" ||
        fail "preset \"$name\" differs from the Linux build's"
    done
  else
    echo "no Linux build next to this one: presets not compared"
  fi
fi

finish "install layouts"
