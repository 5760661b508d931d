#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers) and runs each for a bounded time, seeded with the factory
# sounds. A crash or sanitizer report fails the script and leaves the input
# as crash-* in the build folder.
#   scripts/fuzz.sh [build-folder]      FUZZ_SECONDS=20 by default
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DKOR_FUZZ=ON -DKOR_BUILD_TESTS=OFF -DKOR_BUILD_TOOLS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" >/dev/null
ninja -C "$build" fuzz_load_patch fuzz_form_file fuzz_host_calls factory_presets >/dev/null

corpus="$build/fuzz-corpus"
mkdir -p "$corpus/load_patch" "$corpus/form_file" "$corpus/host_calls"
cp "$build"/bin/preset/*.bin "$corpus/load_patch/"
cp preset/form.txt "$corpus/form_file/"

# Host-call seeds, in the byte layout fuzz_host_calls.cpp describes: a chord
# at 768 kHz; a chord with the high-pass jumping to its top; a chord across a
# program change.
printf '\007\001\016\014\060' >"$corpus/host_calls/chord-768k"
printf '\014\060\011\000\020\000\031\001\377\011\000\020' >"$corpus/host_calls/high-pass-jump"
printf '\014\060\011\000\020\004\033\011\000\020' >"$corpus/host_calls/program-change"

for target in load_patch form_file host_calls; do
  echo "fuzz_$target: ${seconds}s"
  (cd "$build" && "./bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
     -print_final_stats=0 "fuzz-corpus/$target" 2>"fuzz_$target.log") || {
    tail -40 "$build/fuzz_$target.log"
    echo "fuzz_$target failed; see $build/fuzz_$target.log" >&2
    exit 1
  }
done
echo "fuzzing passed"
