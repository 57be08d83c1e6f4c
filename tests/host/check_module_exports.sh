#!/usr/bin/env bash
# Checks a module binary's exports against an exact list and, for Windows DLLs, that every
# DLL it imports is part of Windows.
#   check_module_exports.sh linux|windows <binary> <export>...
set -euo pipefail
platform="$1"
binary="$2"
shift 2
expected="$(printf '%s\n' "$@" | sort)"
status=0

if [ "$platform" = windows ]; then
  dump="$(x86_64-w64-mingw32-objdump -p "$binary")"
  # The name table lists one export per line: "[ ordinal] Name".
  actual="$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*\([^[:space:]]*\).*/\1/p' | sort)"
  imports="$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)"
  system='^(kernel32|user32|gdi32|gdiplus|advapi32|ole32|oleaut32|shell32|shlwapi|comctl32|comdlg32|msvcrt|ucrtbase|ntdll|version|winmm|ws2_32|bcrypt|crypt32|imm32|uxtheme|dwmapi|msimg32|api-ms-win-[a-z0-9-]+)\.dll$'
  while read -r dll; do
    [ -z "$dll" ] && continue
    if ! [[ "$dll" =~ $system ]]; then
      echo "imports a DLL that is not part of Windows: $dll"
      status=1
    fi
  done <<< "$imports"
else
  actual="$(nm -D --defined-only "$binary" | awk '{print $3}' | sed 's/@.*//' | grep -v '^$' | sort)"
fi

if [ "$actual" != "$expected" ]; then
  echo "exports of $binary differ"
  echo "expected:"; printf '  %s\n' $expected
  echo "actual:"; printf '  %s\n' $actual
  status=1
fi
exit "$status"
