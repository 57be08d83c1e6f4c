#!/usr/bin/env bash
# Installs what is missing, builds the native and the Windows configuration and
# runs every test: natively under ctest, the Windows programs under Wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${NORVIK_JOBS:-$(nproc)}"

bash scripts/setup.sh

echo "== native build"
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/linux -j "$jobs"

echo "== windows build"
cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" >/dev/null
cmake --build build/windows -j "$jobs"

status=0
echo "== native tests"
ctest --test-dir build/linux --output-on-failure -j "$jobs" || status=1
echo "== windows tests (wine)"
ctest --test-dir build/windows --output-on-failure -j 1 || status=1
# Leave no Wine server behind once the run is over.
WINEPREFIX="$root/build/wine-prefix" wineserver -k 2>/dev/null || true
exit "$status"
