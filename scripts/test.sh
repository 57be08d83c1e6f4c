#!/usr/bin/env bash
# Installs what is missing, builds the native and the Windows configuration and
# runs every test: natively under ctest, the Windows programs under Wine; then the native
# tests again under the address and undefined-behaviour sanitizers and, for the programs
# that run real threads, under the thread sanitizer.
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

# Sanitizer builds of the native tests, in build folders of their own (see docs/development.md),
# without benchmarks and tools. A folder first configured with another compiler is made
# afresh: CMake would otherwise drop its cache, and every setting with it.
configure_sanitized() {
  local dir=$1 cc=$2 cxx=$3 sanitizer=$4
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$cxx" "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_CXX_COMPILER="$cxx" -DNORVIK_SANITIZE="$sanitizer" \
    -DNORVIK_BUILD_BENCHMARKS=OFF -DNORVIK_BUILD_TOOLS=OFF >/dev/null
}

# Address and undefined-behaviour sanitizers with clang: every native test program.
echo "== address and undefined-behaviour sanitizer build"
configure_sanitized build/asan clang clang++ address
cmake --build build/asan -j "$jobs"

# Thread sanitizer with g++ (whose runtime is a shared library, so the test programs' own
# counting operator new still replaces it): the programs that run real threads.
# render_thread_tests: the renderer's tests whose renders use threads, from render_tests.
tsan_tests=(ambvst_tests dsp_tests host_tests module_tests vst3sdk_tests render_thread_tests)
echo "== thread sanitizer build"
configure_sanitized build/tsan gcc g++ thread
cmake --build build/tsan -j "$jobs" --target "${tsan_tests[@]/render_thread_tests/render_tests}"

status=0
echo "== native tests"
ctest --test-dir build/linux --output-on-failure -j "$jobs" || status=1
echo "== windows tests (wine)"
ctest --test-dir build/windows --output-on-failure -j 1 || status=1
echo "== native tests, address and undefined-behaviour sanitizers"
ctest --test-dir build/asan --output-on-failure -j "$jobs" || status=1
echo "== native tests, thread sanitizer"
tsan_pattern="^($(IFS='|'; echo "${tsan_tests[*]}"))\$"
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -R "$tsan_pattern" || status=1
# Leave no Wine server behind once the run is over.
WINEPREFIX="$root/build/wine-prefix" wineserver -k 2>/dev/null || true
exit "$status"
