#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's private, headless prefix.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEPREFIX="${NORVIK_WINEPREFIX:-$here/../build/wine-prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# A program that opens windows needs Wine's desktop on the display it is given (xvfb-run
# starts a new one for each test). The session of a program run just before without a
# display lingers for a few seconds, and windows then fail to open in it: with
# NORVIK_WINE_NEW_SESSION set, wait until that session has ended.
if [ -n "${NORVIK_WINE_NEW_SESSION:-}" ] && [ -f "$WINEPREFIX/system.reg" ]; then
  wineserver -w || true
fi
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
