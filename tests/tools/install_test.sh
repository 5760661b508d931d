#!/usr/bin/env bash
# cmake --install of this build into a fresh prefix gives a folder a host
# loads: the module finds its presets there and offers every factory program.
#   install_test.sh <cmake> <build-dir> <install-dir-under-prefix> <korhost> <patch-source-dir>
set -euo pipefail
cmake=$1 build=$2 dir=$3 korhost=$4 sources=$5
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" --strip >/dev/null
module=$(ls "$prefix/$dir"/kor041_x64.* 2>/dev/null | head -n 1)
[ -n "$module" ] || { echo "no module in $prefix/$dir"; find "$prefix"; exit 1; }
expected=$(( $(ls "$sources"/*.txt | wc -l) + 1 ))
"$korhost" info "$module" >"$prefix/info.txt"
# Program lines follow "programs:": the number and the name.
programs=$(sed -n '/^programs/,/^[^ ]/p' "$prefix/info.txt" | grep -Ec '^ +[0-9]+  [^ ]')
if [ "$programs" -ne "$expected" ]; then
  echo "the installed module offers $programs programs, expected $expected:"
  cat "$prefix/info.txt"
  exit 1
fi
grep -q '^ *6  Warm Pad$' "$prefix/info.txt" || { echo "program 6 is not Warm Pad"; cat "$prefix/info.txt"; exit 1; }
echo "installed module at $module offers $programs programs"
