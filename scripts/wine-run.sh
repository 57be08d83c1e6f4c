#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's private, headless prefix.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEPREFIX="${NORVIK_WINEPREFIX:-$here/../build/wine-prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
# Debian's Wine looks for its own fonts in a folder that does not resolve, so a new
# prefix lacks Tahoma, the face GDI+ under Wine takes as its generic sans-serif
# family. Link the regular face into the prefix. Its bold companion stays out: its
# outlines are those of the regular face, so bold text would look regular; without
# it Wine emboldens Tahoma itself, as Windows does for families without a bold face.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ -f /usr/share/wine/fonts/tahoma.ttf ] && [ ! -e "$fonts/tahoma.ttf" ]; then
  mkdir -p "$fonts"
  ln -sf /usr/share/wine/fonts/tahoma.ttf "$fonts/tahoma.ttf"
fi
exec wine "$@"
