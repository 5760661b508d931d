#!/usr/bin/env bash
# cmake --install of the vst3 component into a fresh prefix puts the bundle
# where VST3 hosts look, with its presets inside: the installed bundle lists
# every factory program and plays them as the VST module of the build does.
#   install_test.sh <cmake> <build-dir> <vst3-dir-under-prefix> <korhost> <vst-module> <patch-source-dir> <song>
set -euo pipefail
cmake=$1 build=$2 dir=$3 korhost=$4 vst=$5 sources=$6 song=$7
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" --component vst3 --strip >/dev/null
bundle=$prefix/$dir/kor041.vst3
[ -f "$bundle/Contents/x86_64-linux/kor041.so" ] || { echo "no module in $bundle"; find "$prefix"; exit 1; }
[ -f "$bundle/Contents/Resources/preset/form.txt" ] || { echo "no presets in the bundle"; find "$prefix"; exit 1; }
expected=$(ls "$sources"/*.txt | wc -l)
"$korhost" info "$bundle" >"$prefix/info.txt"
programs=$(sed -n '/^programs/,$p' "$prefix/info.txt" | grep -Ec '^ +[0-9]+  [^ ]')
if [ "$programs" -ne "$expected" ]; then
  echo "the installed bundle lists $programs programs, expected $expected:"
  cat "$prefix/info.txt"
  exit 1
fi
grep -q '^ *6  Warm Pad$' "$prefix/info.txt" || { echo "program 6 is not Warm Pad"; cat "$prefix/info.txt"; exit 1; }
"$korhost" render "$bundle" "$song" "$prefix/vst3.wav" --program 6 --quiet
"$korhost" render "$vst" "$song" "$prefix/vst.wav" --program 6 --quiet
cmp "$prefix/vst3.wav" "$prefix/vst.wav"
echo "installed kor041.vst3 at $bundle lists $programs programs and plays program 6 as the VST module"
