#!/usr/bin/env bash
# A render's report page drawn by a real browser, headless Chromium: the screenshot shows
# the charts in their colours across the page, the print fits a few A4 pages.
#   report_in_browser.sh RENDER CHECKER
set -euo pipefail
render="$1"
checker="$2"
browser="$(command -v chromium || true)"
if [ -z "$browser" ]; then
  echo "chromium is missing (scripts/setup.sh installs it)"
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$render" --quiet --set Threshold=-8 --demo-seconds 6 --report "$work/page.html" --demo "$work/out.wav"
# No sandbox: the test may run as root; the profile stays in the scratch folder.
chrome() {
  "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --user-data-dir="$work/profile" "$@" "file://$work/page.html" 2>"$work/browser.log" \
    || { cat "$work/browser.log"; return 1; }
}
chrome --window-size=1100,2600 --screenshot="$work/shot.png"
chrome --no-pdf-header-footer --print-to-pdf="$work/page.pdf"
"$checker" "$work/shot.png" "$work/page.pdf"
