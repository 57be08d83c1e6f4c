#!/usr/bin/env bash
# Makes the Windows packages with CPack into a scratch folder and checks them as a Windows
# user would meet them: the .zip holds the install folder; the installer, run silently
# under Wine in a fresh prefix, puts the bundle, the presets and the renderer with its
# licences where they belong and registers its uninstaller; the installed renderer finds
# the installed module and preset by itself and writes the samples the build's renderer
# writes; the uninstaller, run silently, removes all of it and its registration, and
# leaves a preset the user saved.
#   check_windows_packages.sh CPACK BUILD_DIR VERSION RUNNER BUNDLE PRESETS_DIR PRESET_FOLDER
#                             RENDER NAME...
# RUNNER is scripts/wine-run.sh; the prefix it runs in is made afresh in the scratch folder.
set -uo pipefail
cpack="$1" build="$2" version="$3" runner="$4" bundle="$5" presets_dir="$6" preset_folder="$7"
render="$8"
shift 8
names=("$@")
bundle_name="$(basename "$bundle")"
program=quenmar-render.exe
title="Norvik Quenmar Mastering Limiter"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\NorvikQuenmarMasteringLimiter'
work="$(mktemp -d)"
export NORVIK_WINEPREFIX="$work/prefix"
cleanup() {
  [ -d "$NORVIK_WINEPREFIX" ] && WINEPREFIX="$NORVIK_WINEPREFIX" wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"
# wine_wait COMMAND...: runs a Windows program in the fresh prefix and waits until Wine is
# done (the uninstaller returns at once and removes the files from a copy of itself).
wine_wait() {
  "$runner" "$@"
  local code=$?
  WINEPREFIX="$NORVIK_WINEPREFIX" wineserver -w
  return "$code"
}

# expect_files LABEL ROOT BUNDLE_DIR PRESET_DIR PROGRAM_DIR [FILE...]: below ROOT exactly
# the built bundle in BUNDLE_DIR (each file but the stripped binary the same), the factory
# presets in PRESET_DIR, the renderer and the build's licences in PROGRAM_DIR and the
# further FILEs.
expect_files() {
  local label="$1" root="$2" bundles="$3" presets="$4" programs="$5"
  shift 5
  local expected=("$programs/$program" "$@") file name license
  while IFS= read -r file; do
    expected+=("$bundles/$bundle_name/$file")
    case "$file" in
      Contents/x86_64-win/*) ;;
      *) cmp -s "$bundle/$file" "$root/$bundles/$bundle_name/$file" || fail "$label: $file missing or different" ;;
    esac
  done < <(cd "$bundle" && find . -type f | sed 's|^\./||')
  for name in "${names[@]}"; do
    expected+=("$presets/$preset_folder/$name.vstpreset")
    cmp -s "$presets_dir/$name.vstpreset" "$root/$presets/$preset_folder/$name.vstpreset" ||
      fail "$label: preset \"$name\" missing or different"
  done
  for license in "$build"/licenses/*; do
    expected+=("$programs/licenses/$(basename "$license")")
    cmp -s "$license" "$root/$programs/licenses/$(basename "$license")" || fail "$label: licence $(basename "$license") missing or different"
  done
  expect_only "$label" "$root" "${expected[@]}"
}

name="NorvikQuenmarMasteringLimiter-$version-win64"
make_packages "Windows packages" "$name-setup.exe" "$name.zip"
setup="$work/out/$name-setup.exe"

# The .zip: the install folder (cmake --install's Windows layout) in a folder of its name.
mkdir -p "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$work/out/$name.zip") || fail "the .zip does not unpack"
[ "$(ls -A "$work/zip")" = "$name" ] || fail "the .zip does not hold one folder $name: $(ls -A "$work/zip")"
expect_files zip "$work/zip/$name" VST3 "VST3 Presets" bin

# The installer, silently, in a fresh prefix.
wine_wait "$setup" /S || fail "the installer failed"
drive="$NORVIK_WINEPREFIX/drive_c"
programs="Program Files/$title"
mkdir -p "$work/installed"
for place in "Program Files/Common Files/VST3/$bundle_name" "ProgramData/VST3 Presets/$preset_folder" "$programs"; do
  if [ -d "$drive/$place" ]; then
    mkdir -p "$work/installed/$(dirname "$place")"
    cp -r "$drive/$place" "$work/installed/$place"
  fi
done
expect_files installed "$work/installed" "Program Files/Common Files/VST3" "ProgramData/VST3 Presets" "$programs" \
  "$programs/Uninstall.exe"

# Its entry in Add/Remove Programs.
entry="$("$runner" reg query "$key" 2>&1 | tr -d '\r')"
for pair in "DisplayName=$title" "DisplayVersion=$version" "Publisher=Brasquel" \
    "InstallLocation=C:\\Program Files\\$title" "UninstallString=\"C:\\Program Files\\$title\\Uninstall.exe\"" \
    "QuietUninstallString=\"C:\\Program Files\\$title\\Uninstall.exe\" /S"; do
  grep -qxF -- "    ${pair%%=*}    REG_SZ    ${pair#*=}" <<<"$entry" || { echo "$entry"; fail "the uninstall entry lacks ${pair%%=*} ${pair#*=}"; }
done

# The installed renderer finds the installed module and preset, and renders as the build does.
render_args=(--preset "${names[0]}" --demo-seconds 0.5 --no-progress)
if out="$("$runner" "C:\\Program Files\\$title\\$program" "${render_args[@]}" --demo "$work/installed.wav" 2>&1)"; then
  out="$(tr -d '\r' <<<"$out")"
  for text in "module          C:\\Program Files\\Common Files\\VST3\\$bundle_name" \
      "preset ${names[0]} (C:\\ProgramData\\VST3 Presets\\${preset_folder//\//\\}\\${names[0]}.vstpreset)"; do
    grep -qF -- "$text" <<<"$out" || { echo "$out"; fail "the installed renderer's summary lacks \"$text\""; }
  done
  "$runner" "$render" "${render_args[@]}" --quiet --demo "$work/built.wav" || fail "the build's renderer failed"
  cmp -s "$work/installed.wav" "$work/built.wav" || fail "the installed plug-in writes other samples than the build's"
else
  echo "$out"
  fail "the installed renderer failed"
fi

# A preset the user saved next to the factory presets outlives the uninstaller.
own="$drive/ProgramData/VST3 Presets/$preset_folder/My Own.vstpreset"
cp "$presets_dir/${names[0]}.vstpreset" "$own"
wine_wait "C:\\Program Files\\$title\\Uninstall.exe" /S || fail "the uninstaller failed"
for gone in "Program Files/Common Files/VST3/$bundle_name" "$programs"; do
  [ ! -e "$drive/$gone" ] || fail "the uninstaller left $gone: $(cd "$drive/$gone" && find . | head)"
done
for name in "${names[@]}"; do
  [ ! -e "$drive/ProgramData/VST3 Presets/$preset_folder/$name.vstpreset" ] || fail "the uninstaller left preset \"$name\""
done
[ -f "$own" ] || fail "the uninstaller removed a preset the user saved"
"$runner" reg query "$key" >/dev/null 2>&1 && fail "the uninstaller left its entry in Add/Remove Programs"

finish "Windows packages"
