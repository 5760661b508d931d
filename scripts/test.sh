#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build with its tests, the
# same tree built with clang, the threading test under ThreadSanitizer, and
# the fuzzers for a bounded time.
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

scripts/install-deps.sh all

step() { printf '\n== %s\n' "$*"; }

step "Linux build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

step "The whole tree with clang, every warning an error"
# Built only: a second compiler catches what GCC lets through (C++ that is
# not C++17, warnings GCC does not give); the GCC build above runs the tests.
cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKOR_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-clang -j "$jobs"

step "Threading test under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOR_TSAN=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target shell_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/tests-bin/shell_tests --gtest_filter='Threading.*'

if [ -x scripts/fuzz.sh ]; then
  step "Fuzzing"
  scripts/fuzz.sh
fi

if [ -x scripts/test-windows.sh ]; then
  step "Windows module under Wine"
  scripts/test-windows.sh
fi

if [ -x scripts/package.sh ]; then
  step "Release archives, unpacked and loaded"
  scripts/package.sh "$root/build/dist"
fi

step "All tests passed"
