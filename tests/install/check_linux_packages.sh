#!/usr/bin/env bash
# Makes the Linux packages with CPack into a scratch folder and checks them as a user and
# Debian's tools would: the .deb's file name, fields (Depends naming the package of every
# library the binaries link), owners, modes and contents; lintian finds no error; its
# tree, extracted, holds a stripped module that reports the built factory and a renderer
# that finds the extracted module and presets by itself and writes the same samples as
# the build's; the man page documents every option of --help; the .tar.gz holds the same
# tree; CHANGELOG.md's newest entry is the packaged version.
#   check_linux_packages.sh CPACK BUILD_DIR SOURCE_DIR VERSION PACKAGE BUNDLE PRESETS_DIR
#                           PRESET_FOLDER MODULEINFO RENDER NAME...
set -uo pipefail
cpack="$1" build="$2" source_dir="$3" version="$4" package="$5" bundle="$6" presets_dir="$7"
preset_folder="$8" moduleinfo="$9" render="${10}"
shift 10
names=("$@")
bundle_name="$(basename "$bundle")"
program=quenmar-render
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"

tgz_name="NorvikQuenmarMasteringLimiter-$version-linux-x86_64"
make_packages "Linux packages" "${package}_${version}_amd64.deb" "$tgz_name.tar.gz"
deb="$work/out/${package}_${version}_amd64.deb"
tgz="$work/out/$tgz_name.tar.gz"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
for pair in "Package=$package" "Version=$version" "Architecture=amd64" "Section=sound" "Priority=optional"; do
  [ "$(field "${pair%%=*}")" = "${pair#*=}" ] || fail "field ${pair%%=*} is \"$(field "${pair%%=*}")\", not \"${pair#*=}\""
done
field Maintainer | grep -qE '^[^<>]+ <[^ <>@]+@[^ <>@]+>$' || fail "Maintainer \"$(field Maintainer)\" is not NAME <ADDRESS>"
[ -n "$(field Description)" ] || fail "no Description"

# Owners and modes: root's, programs and the module executable, the rest read-only.
while read -r mode owner _ _ _ path; do
  path="${path#./}"
  [ "$owner" = root/root ] || fail "$path belongs to $owner"
  case "$mode:$path" in
    d*) [ "$mode" = drwxr-xr-x ] || fail "folder $path has mode $mode" ;;
    *:usr/bin/$program | *:usr/lib/vst3/*/Contents/x86_64-linux/*.so)
      [ "$mode" = -rwxr-xr-x ] || fail "$path has mode $mode" ;;
    *) [ "$mode" = -rw-r--r-- ] || fail "$path has mode $mode" ;;
  esac
done < <(dpkg-deb -c "$deb")

# Exactly the expected files, each the same as the build's; the binaries stripped.
root="$work/root"
dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb cannot extract the package"; finish "Linux packages"; }
expected=("usr/bin/$program")
binaries=("$root/usr/bin/$program")
while IFS= read -r file; do
  expected+=("usr/lib/vst3/$bundle_name/$file")
  case "$file" in
    Contents/x86_64-linux/*) binaries+=("$root/usr/lib/vst3/$bundle_name/$file") ;;
    *) cmp -s "$bundle/$file" "$root/usr/lib/vst3/$bundle_name/$file" || fail "the packaged $file differs from the build's" ;;
  esac
done < <(cd "$bundle" && find . -type f | sed 's|^\./||')
for name in "${names[@]}"; do
  file="usr/share/vst3/presets/$preset_folder/$name.vstpreset"
  expected+=("$file")
  cmp -s "$presets_dir/$name.vstpreset" "$root/$file" || fail "preset \"$name\" missing or different"
done
for pair in "usr/share/man/man1/$program.1.gz=$build/packaging/$program.1.gz" \
    "usr/share/doc/$package/copyright=$source_dir/packaging/copyright" \
    "usr/share/doc/$package/changelog.gz=$build/packaging/changelog.gz"; do
  expected+=("${pair%%=*}")
  cmp -s "${pair#*=}" "$root/${pair%%=*}" || fail "${pair%%=*} missing or different from ${pair#*=}"
done
expect_only deb "$root" "${expected[@]}"
for binary in "${binaries[@]}"; do
  readelf -S "$binary" | grep -qF .symtab && fail "$binary is not stripped"
done

# Depends names the package of every library a binary links (dpkg-shlibdeps at work).
depends=", $(field Depends),"
for binary in "${binaries[@]}"; do
  while read -r library; do
    resolved="$(ldd "$binary" | awk -v lib="$library" '
      $1 == lib && $2 == "=>" { print $3 }
      $1 ~ /^\// && substr($1, length($1) - length(lib)) == "/" lib { print $1 }')"
    [ -n "$resolved" ] || { fail "$library of $binary does not resolve"; continue; }
    owner="$(dpkg -S "$(readlink -f "$resolved")" 2>/dev/null | head -n 1 | cut -d: -f1)"
    [ -n "$owner" ] || owner="$(dpkg -S "$resolved" 2>/dev/null | head -n 1 | cut -d: -f1)"
    [ -n "$owner" ] || { fail "no Debian package holds $resolved"; continue; }
    grep -qF -e ", $owner " -e ", $owner," <<<"$depends" || fail "Depends lacks $owner (for $library): $depends"
  done < <(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done

# Debian's own check of the package.
if ! lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log"
  fail "lintian reports errors"
fi

# The extracted module reports the factory the build's does, and the package's version.
if "$moduleinfo" "$root/usr/lib/vst3/$bundle_name" "$work/moduleinfo.json" >"$work/moduleinfo.log" 2>&1; then
  cmp -s "$work/moduleinfo.json" "$bundle/Contents/Resources/moduleinfo.json" ||
    fail "the packaged module does not report the built module's factory"
  grep -qF "\"Version\": \"$version\"," "$work/moduleinfo.json" ||
    fail "the packaged module does not report version $version"
else
  cat "$work/moduleinfo.log"
  fail "the packaged module does not load"
fi

# The extracted renderer: its version, then a render that finds the extracted module and
# preset by itself (HOME empty) and writes what the build's renderer writes.
mkdir -p "$work/home"
[ "$(HOME="$work/home" "$root/usr/bin/$program" --version)" = "$program $version" ] ||
  fail "$program --version does not print \"$program $version\""
render_args=(--preset "${names[0]}" --demo-seconds 0.5 --no-progress)
if out="$(HOME="$work/home" "$root/usr/bin/$program" "${render_args[@]}" --demo "$work/packaged.wav" 2>&1)"; then
  for text in "module          $root/usr/lib/vst3/$bundle_name" \
      "preset ${names[0]} ($root/usr/share/vst3/presets/$preset_folder/${names[0]}.vstpreset)"; do
    grep -qF -- "$text" <<<"$out" || { echo "$out"; fail "the packaged renderer's summary lacks \"$text\""; }
  done
  HOME="$work/home" "$render" "${render_args[@]}" --quiet --demo "$work/built.wav" || fail "the build's renderer failed"
  cmp -s "$work/packaged.wav" "$work/built.wav" || fail "the packaged plug-in writes other samples than the build's"
else
  echo "$out"
  fail "the packaged renderer failed"
fi

# The man page names every option --help lists.
manual="$(gzip -dc "$root/usr/share/man/man1/$program.1.gz" | sed 's/\\-/-/g')"
grep -qF "quenmar-render $version" <<<"$manual" || fail "the man page does not carry version $version"
while read -r option; do
  grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$manual" || fail "the man page does not document $option"
done < <("$render" --help | grep -oE -- '(^|[ ,[])--?[a-z][a-z-]*' | sed 's/^[ ,[]//' | sort -u)

# The .tar.gz: the tree below /usr in one folder of the package's name.
mkdir -p "$work/tgz"
tar -xzf "$tgz" -C "$work/tgz" || fail "the .tar.gz does not unpack"
[ "$(ls -A "$work/tgz")" = "$tgz_name" ] || fail "the .tar.gz does not hold one folder $tgz_name: $(ls -A "$work/tgz")"
diff -r "$root/usr" "$work/tgz/$tgz_name" >"$work/tgz.diff" || { cat "$work/tgz.diff"; fail "the .tar.gz's tree differs from the .deb's"; }

# The newest entry of the changelog is this version.
newest="$(sed -n 's/^## \([0-9][0-9.]*\) .*/\1/p' "$source_dir/CHANGELOG.md" | head -n 1)"
[ "$newest" = "$version" ] || fail "CHANGELOG.md's newest entry is \"$newest\", not $version"

finish "Linux packages"
