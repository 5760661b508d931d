#!/usr/bin/env bash
# cmake --install of the clap component into a fresh prefix puts kor041.clap
# where CLAP hosts look, with its presets in kor041/preset beside it: the
# installed module lists every factory program and plays them as the VST
# module of the build does.
#   install_test.sh <cmake> <build-dir> <clap-dir-under-prefix> <korhost> <vst-module> <patch-source-dir> <song>
set -euo pipefail
cmake=$1 build=$2 dir=$3 korhost=$4 vst=$5 sources=$6 song=$7
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" --component clap --strip >/dev/null
module=$prefix/$dir/kor041.clap
[ -f "$module" ] || { echo "no kor041.clap in $prefix/$dir"; find "$prefix"; exit 1; }
[ -f "$prefix/$dir/kor041/preset/form.txt" ] || { echo "no presets beside it"; find "$prefix"; exit 1; }
expected=$(ls "$sources"/*.txt | wc -l)
"$korhost" info "$module" >"$prefix/info.txt"
programs=$(sed -n '/^programs/,$p' "$prefix/info.txt" | grep -Ec '^ +[0-9]+  [^ ]')
if [ "$programs" -ne "$expected" ]; then
  echo "the installed module lists $programs programs, expected $expected:"
  cat "$prefix/info.txt"
  exit 1
fi
grep -q '^ *6  Warm Pad$' "$prefix/info.txt" || { echo "program 6 is not Warm Pad"; cat "$prefix/info.txt"; exit 1; }
"$korhost" render "$module" "$song" "$prefix/clap.wav" --program 6 --quiet
"$korhost" render "$vst" "$song" "$prefix/vst.wav" --program 6 --quiet
cmp "$prefix/clap.wav" "$prefix/vst.wav"
echo "installed kor041.clap at $module lists $programs programs and plays program 6 as the VST module"
