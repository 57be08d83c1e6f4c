#!/usr/bin/env bash
# The product's main job on a fresh machine: installs what is missing, builds the native
# configuration and renders the built-in demo mix through the plug-in module. Prints where
# the limited demo went and the renderer's summary.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${NORVIK_JOBS:-$(nproc)}"

bash scripts/setup.sh
echo "== building the renderer and the plug-in module (build/linux)"
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/linux -j "$jobs" --target render
echo "== rendering the built-in demo"
build/linux/quenmar-render --demo "$root/build/demo-limited.wav"
