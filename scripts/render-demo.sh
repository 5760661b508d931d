#!/usr/bin/env bash
# Hear the instrument: installs the packages the build needs, builds the
# module, its factory presets and the command-line host into build/, and renders the bundled demo
# song (examples/demo.mid) into out/demo.wav.
#
#   scripts/render-demo.sh [extra korhost render options, e.g. --rate 48000]
#   KOR_BUILD_DIR=build-mine scripts/render-demo.sh    another build folder
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
build=${KOR_BUILD_DIR:-build}

scripts/install-deps.sh

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# The module, its factory presets beside it, and the host; nothing else.
cmake --build "$build" -j "$jobs" --target kor041 factory_presets korhost

module=$(cd "$build" && pwd)/bin/kor041_x64.so
[ -f "$module" ] || { echo "render-demo: $module was not built" >&2; exit 1; }
mkdir -p out
"$build/bin/korhost" render "$module" examples/demo.mid out/demo.wav "$@"
echo "The demo is in $root/out/demo.wav"
