#!/usr/bin/env bash
# Makes the two release archives, each a folder kor041/ with the stripped
# modules (VST 2.4, CLAP and the VST3 bundle, which holds its own presets;
# on Linux also the LV2 bundle), their preset folder, the application and a
# short read-me that names the version (with Windows line ends in the
# Windows archive):
#   dist/kor041-VERSION-linux-x64.tar.gz  kor041_x64.so, kor041.clap, kor041.vst3/, kor041.lv2/, kor041 (+ .desktop, .svg)
#   dist/kor041-VERSION-windows-x64.zip   kor041_x64.dll, kor041.clap, kor041.vst3/, kor041.exe
# then unpacks both, checks what they list, and loads each module with the
# command-line host (the Windows one under Wine when the prefix of
# scripts/test-windows.sh exists, else only its DLL tables are checked).
#   scripts/package.sh [OUT_DIR]      default: dist/
#   KOR_LINUX_BUILD_DIR=... KOR_WINDOWS_BUILD_DIR=...   other build folders
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$(mkdir -p "${1:-$root/dist}" && cd "${1:-$root/dist}" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
linux_build=${KOR_LINUX_BUILD_DIR:-$root/build}
win_build=${KOR_WINDOWS_BUILD_DIR:-$root/build-win}

scripts/install-deps.sh windows

# The Windows build makes its own presets with its patch tool under Wine;
# they are the same bytes as the Linux ones, so the Linux build supplies
# them and the Windows build only its module and host.
cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$linux_build" -j "$jobs" --target kor041 kor041_clap kor041_vst3 kor041_lv2_bundle kor041_app factory_presets korhost
cmake -S . -B "$win_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-posix.cmake" -DKOR_LINUX_BUILD_DIR="$linux_build" </dev/null >/dev/null
cmake --build "$win_build" -j "$jobs" --target kor041 kor041_clap kor041_vst3 kor041_app korhost </dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$linux_build/CMakeCache.txt")
[ -n "$version" ] || { echo "package: no project version in $linux_build"; exit 1; }
linux_archive=kor041-$version-linux-x64.tar.gz
windows_archive=kor041-$version-windows-x64.zip

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# stage <build> <component> <name>: one component of a build, installed under $work/<name>.
stage() { cmake --install "$1" --prefix "$work/$3" --component "$2" --strip >/dev/null; }
stage "$linux_build" module linux
stage "$linux_build" presets linux
stage "$win_build" module windows
stage "$linux_build" clap linux
stage "$win_build" clap windows
# The Windows bundle takes its module from the Windows build and its presets
# from the Linux one, as the other modules do.
stage "$linux_build" vst3 linux
stage "$win_build" vst3 windows
stage "$linux_build" lv2 linux
# The application: it finds preset/ beside itself in the archive.
stage "$linux_build" app linux-app
stage "$win_build" app windows-app
linux_dir=$work/linux/$(sed -n 's/^KOR_INSTALL_DIR:[A-Z]*=//p' "$linux_build/CMakeCache.txt")
windows_dir=$work/windows/$(sed -n 's/^KOR_INSTALL_DIR:[A-Z]*=//p' "$win_build/CMakeCache.txt")
linux_clap=$work/linux/$(sed -n 's/^KOR_CLAP_INSTALL_DIR:[A-Z]*=//p' "$linux_build/CMakeCache.txt")/kor041.clap
windows_clap=$work/windows/$(sed -n 's/^KOR_CLAP_INSTALL_DIR:[A-Z]*=//p' "$win_build/CMakeCache.txt")/kor041.clap
linux_vst3=$work/linux/$(sed -n 's/^KOR_VST3_INSTALL_DIR:[A-Z]*=//p' "$linux_build/CMakeCache.txt")/kor041.vst3
windows_vst3=$work/windows/$(sed -n 's/^KOR_VST3_INSTALL_DIR:[A-Z]*=//p' "$win_build/CMakeCache.txt")/kor041.vst3
linux_lv2=$work/linux/$(sed -n 's/^KOR_LV2_INSTALL_DIR:[A-Z]*=//p' "$linux_build/CMakeCache.txt")
rm -rf "$windows_vst3/Contents/Resources"
cp -r "$linux_vst3/Contents/Resources" "$windows_vst3/Contents/"

for platform in linux windows; do
  folder=$work/$platform-archive/kor041
  mkdir -p "$folder"
  src=$linux_dir clap=$linux_clap vst3=$linux_vst3
  [ "$platform" = windows ] && src=$windows_dir clap=$windows_clap vst3=$windows_vst3
  cp "$src"/kor041_x64.* "$clap" "$folder/"
  cp -r "$vst3" "$folder/"
  cp -r "$linux_dir/preset" "$folder/"
  sed "s/@VERSION@/$version/" packaging/README.txt >"$folder/README.txt"
  if [ "$platform" = linux ]; then
    cp "$work/linux-app/bin/kor041" "$work/linux-app/share/applications/kor041.desktop" \
      "$work/linux-app/share/icons/hicolor/scalable/apps/kor041.svg" "$folder/"
  else
    cp "$work/windows-app/kor041.exe" "$folder/"
  fi
done
cp -r "$linux_lv2" "$work/linux-archive/kor041/"
# Notepad and the other Windows editors want CR LF.
sed -i 's/$/\r/' "$work/windows-archive/kor041/README.txt"
rm -f "$out"/kor041-*linux-x64.tar.gz "$out"/kor041-*windows-x64.zip
(cd "$work/linux-archive" && tar -czf "$out/$linux_archive" --owner=0 --group=0 kor041)
(cd "$work/windows-archive" && cmake -E tar cf "$out/$windows_archive" --format=zip kor041)

# Both archives as a user unpacks them, and each module loaded with all its
# factory programs.
expected=$(( $(ls preset/patches/*.txt | wc -l) + 1 ))
count_programs() { tr -d '\r' <"$1" | sed -n '/^programs/,/^[^ ]/p' | grep -Ec '^ +[0-9]+  [^ ]' || true; }
check_report() {   # <what> <report> [programs expected, default $expected]
  local found want=${3:-$expected}
  found=$(count_programs "$2")
  if [ "$found" -ne "$want" ]; then
    echo "package: the $1 module from its archive offers $found programs, expected $want:"
    cat "$2"
    exit 1
  fi
  echo "package: the $1 archive unpacks to a module with $found programs"
}
mkdir -p "$work/unpacked-linux" "$work/unpacked-windows"
# What the Linux archive lists: every module, the LV2 bundle whole.
tar -tzf "$out/$linux_archive" >"$work/linux-list.txt"
for entry in kor041/kor041_x64.so kor041/kor041.clap kor041/kor041.vst3/Contents/x86_64-linux/kor041.so \
             kor041/kor041.lv2/manifest.ttl kor041/kor041.lv2/kor041.ttl kor041/kor041.lv2/presets.ttl \
             kor041/kor041.lv2/kor041.so kor041/kor041.lv2/kor041_ui.so kor041/kor041.lv2/preset/form.txt \
             kor041/kor041 kor041/kor041.desktop kor041/kor041.svg kor041/preset/form.txt kor041/README.txt; do
  grep -qx "$entry" "$work/linux-list.txt" || { echo "package: $linux_archive lacks $entry"; exit 1; }
done
echo "package: $linux_archive lists the VST, CLAP and VST3 modules, the LV2 bundle and the application"
tar -xzf "$out/$linux_archive" -C "$work/unpacked-linux"
grep -q "$version" "$work/unpacked-linux/kor041/README.txt" || { echo "package: the Linux read-me names no version"; exit 1; }
if grep -q $'\r' "$work/unpacked-linux/kor041/README.txt"; then echo "package: the Linux read-me has CR LF line ends"; exit 1; fi
if command -v lv2ls >/dev/null; then
  # A folder of LV2 bundles holds nothing else: the bundle alone, as a user installs it.
  mkdir -p "$work/lv2"
  ln -s "$work/unpacked-linux/kor041/kor041.lv2" "$work/lv2/"
  LV2_PATH=$work/lv2 lv2ls | grep -qx 'urn:kor:kor041' ||
    { echo "package: the archive's LV2 bundle is not found by lv2ls"; exit 1; }
  echo "package: lv2ls finds urn:kor:kor041 in the unpacked archive"
fi
"$linux_build/bin/korhost" info "$work/unpacked-linux/kor041/kor041_x64.so" >"$work/linux.txt"
check_report Linux "$work/linux.txt"
# The CLAP module lists the factory programs only (no user program).
"$linux_build/bin/korhost" info "$work/unpacked-linux/kor041/kor041.clap" >"$work/linux-clap.txt"
check_report "Linux CLAP" "$work/linux-clap.txt" $((expected - 1))
# So does the VST3 bundle's program list.
"$linux_build/bin/korhost" info "$work/unpacked-linux/kor041/kor041.vst3" >"$work/linux-vst3.txt"
check_report "Linux VST3" "$work/linux-vst3.txt" $((expected - 1))

(cd "$work/unpacked-windows" && cmake -E tar xf "$out/$windows_archive")
readme=$work/unpacked-windows/kor041/README.txt
grep -q "$version" "$readme" || { echo "package: the Windows read-me names no version"; exit 1; }
# Every line ends in CR LF.
if [ "$(grep -c $'\r$' "$readme")" -ne "$(wc -l <"$readme")" ]; then
  echo "package: the Windows read-me has lines without CR LF"; exit 1
fi
dll=$work/unpacked-windows/kor041/kor041_x64.dll
bash tests/windows/check_dll_tables.sh x86_64-w64-mingw32-objdump "$dll"
bash tests/windows/check_dll_tables.sh x86_64-w64-mingw32-objdump "$work/unpacked-windows/kor041/kor041.clap" clap_entry
bash tests/windows/check_dll_tables.sh x86_64-w64-mingw32-objdump \
  "$work/unpacked-windows/kor041/kor041.vst3/Contents/x86_64-win/kor041.vst3" --apart GetPluginFactory InitDll ExitDll
prefix=$win_build/wine-prefix
if [ -f "$prefix/system.reg" ] && command -v wine >/dev/null; then
  export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  # Wine's service processes inherit the streams of the first call: keep them
  # off every pipe, and stop them at the end.
  trap 'wineserver -k </dev/null >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  wineserver -p </dev/null >/dev/null 2>&1 || true
  timeout 60 wine wineboot </dev/null >/dev/null 2>&1 || true
  winpath=$(printf 'Z:%s' "$(readlink -f "$dll" | tr / '\\')")
  timeout 60 wine "$win_build/bin/korhost.exe" info "$winpath" </dev/null >"$work/windows.txt" 2>/dev/null || true
  check_report Windows "$work/windows.txt"
  winclap=$(printf 'Z:%s' "$(readlink -f "$work/unpacked-windows/kor041/kor041.clap" | tr / '\\')")
  timeout 60 wine "$win_build/bin/korhost.exe" info "$winclap" </dev/null >"$work/windows-clap.txt" 2>/dev/null || true
  check_report "Windows CLAP" "$work/windows-clap.txt" $((expected - 1))
  winvst3=$(printf 'Z:%s' "$(readlink -f "$work/unpacked-windows/kor041/kor041.vst3" | tr / '\\')")
  timeout 60 wine "$win_build/bin/korhost.exe" info "$winvst3" </dev/null >"$work/windows-vst3.txt" 2>/dev/null || true
  check_report "Windows VST3" "$work/windows-vst3.txt" $((expected - 1))
else
  echo "package: no Wine prefix in $prefix (scripts/test-windows.sh makes it): the DLL's tables were checked, it was not loaded"
fi
ls -l "$out/$linux_archive" "$out/$windows_archive"
