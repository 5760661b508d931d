#!/usr/bin/env bash
# Draws docs/forms.png (the 64 form presets) and docs/factory-programs.png
# (wave table and spectrum of every factory program) with the patch tool.
#   scripts/make-pictures.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja >/dev/null
ninja -C "$build" pictures
