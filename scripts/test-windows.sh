#!/usr/bin/env bash
# Cross-builds the Windows module, its host and its tests with mingw-w64 into
# build-win/ and runs the tests under Wine, in a fresh prefix with the null
# display driver. The Linux module from build/ serves as the reference the
# Windows results are compared with.
#
#   scripts/test-windows.sh            build and test
#   KOR_WINE_KEEP_PREFIX=1 ...         reuse an existing prefix (faster re-runs)
#   KOR_LINUX_BUILD_DIR=... KOR_WINDOWS_BUILD_DIR=...   other build folders
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
started=$(date +%s)

scripts/install-deps.sh windows

linux_build=${KOR_LINUX_BUILD_DIR:-$root/build}
win_build=${KOR_WINDOWS_BUILD_DIR:-$root/build-win}
prefix=$win_build/wine-prefix
log=$win_build/windows-tests.log

# The reference: the Linux module and host, built as scripts/test.sh builds them.
cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$linux_build" -j "$jobs" --target kor041 kor041_clap kor041_vst3 korhost factory_presets kor_reference_tools

# Wine: a prefix of our own, no X display, quiet, no Mono or Gecko installers.
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_wine() { wineserver -k </dev/null >/dev/null 2>&1 || true; }
trap stop_wine EXIT

# Every Wine call here redirects all three streams: service processes started
# by the first call inherit them, and a pipe they hold open never ends.
quiet() { "$@" </dev/null >/dev/null 2>&1; }
if [ -z "${KOR_WINE_KEEP_PREFIX:-}" ] || [ ! -f "$prefix/system.reg" ]; then
  quiet wineserver -k || true
  rm -rf "$prefix"
  mkdir -p "$prefix"
fi
quiet timeout 120 wine wineboot --init
# Windows get off-screen surfaces: no X server needed.
quiet wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
# A crashing program exits at once (code 5) instead of waiting for a debugger.
quiet wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d "" /f
quiet wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 1 /f
# The desktop process started with the prefix has no display driver yet:
# restart everything so it comes up with the null driver, then keep one
# server alive and warm for all tests.
quiet timeout 60 wineserver -k || true
quiet timeout 60 wineserver -w || true
quiet wineserver -p
quiet timeout 60 wine wineboot

# The cross build runs a few of its own programs (the patch tool that makes
# the factory presets) through Wine as well, so it comes after the prefix.
cmake -S . -B "$win_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-posix.cmake" \
  -DKOR_LINUX_BUILD_DIR="$linux_build" </dev/null >/dev/null
cmake --build "$win_build" -j "$jobs" </dev/null

status=0
timeout 600 ctest --test-dir "$win_build" --output-on-failure -j "$jobs" --timeout 120 \
  </dev/null >"$log" 2>&1 || status=$?
cat "$log"
if grep -Eq 'Unhandled (exception|page fault)' "$log"; then
  echo "test-windows: a Windows program crashed (see above)" >&2
  status=1
fi

comparison=$win_build/platform-comparison/render/comparison.txt
[ -f "$comparison" ] && { echo "demo song, Linux against Windows:"; cat "$comparison"; }
echo "test-windows: Windows stage took $(( $(date +%s) - started )) s"
exit "$status"
