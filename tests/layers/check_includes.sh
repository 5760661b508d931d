#!/usr/bin/env bash
# Checks that every include of the product's sources points down the layers:
#
#   tools   ->  anything below
#   vst2    ->  editor, core, engine, common
#   lv2     ->  editor, core, engine, common (the shells know nothing of each other)
#   clap    ->  editor, core, engine, common
#   vst3    ->  editor, core, engine, common
#   app     ->  editor, core, engine, common (the application, a shell too)
#   editor  ->  core, engine, common
#   core    ->  engine, common
#   engine  ->  common
#   common  ->  nothing of the product
#
# An include is resolved the way the compiler resolves it: beside the
# including file first, then in the include folders of the layers. Header
# names are unique across the layers, so each include names one layer. The
# CMake lists may not give any target the source root as an include folder,
# which would let an upward include compile.
#
#   check_includes.sh [SOURCE_ROOT]     prints every offending include, fails if any
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"

layers=(common engine core editor vst2 lv2 clap vst3 app tools)
declare -A allowed=(
  [common]="common"
  [engine]="common engine"
  [core]="common engine core"
  [editor]="common engine core editor"
  [vst2]="common engine core editor vst2"
  [lv2]="common engine core editor lv2"
  [clap]="common engine core editor clap"
  [vst3]="common engine core editor vst3"
  [app]="common engine core editor app"
  [tools]="common engine core editor vst2 lv2 clap vst3 tools"
)
# The folders a layer's libraries name as include folders.
roots=(common engine core editor vst2 lv2 clap vst3 app)
for d in tools/*/; do [ -d "$d" ] && roots+=("${d%/}"); done

layer_of() {   # path relative to the root -> its layer, or nothing
  local top=${1%%/*}
  for l in "${layers[@]}"; do [ "$top" = "$l" ] && { echo "$l"; return; }; done
}

resolve() {   # including file, included name -> the header's path, or nothing
  local dir found=() r
  dir=$(dirname "$1")
  if [ -f "$dir/$2" ]; then realpath -m --relative-to=. "$dir/$2"; return; fi
  for r in "${roots[@]}"; do [ -f "$r/$2" ] && found+=("$r/$2"); done
  if [ "${#found[@]}" -gt 1 ]; then
    echo "ambiguous: $1 includes \"$2\", found as ${found[*]}" >&2
    echo "!"
  elif [ "${#found[@]}" -eq 1 ]; then
    echo "${found[0]}"
  fi
}

failures=0
checked=0
while IFS= read -r file; do
  from=$(layer_of "$file")
  [ -n "$from" ] || continue
  while IFS= read -r name; do
    target=$(resolve "$file" "$name")
    [ -n "$target" ] || continue   # a system or library header
    checked=$((checked + 1))
    if [ "$target" = "!" ]; then failures=$((failures + 1)); continue; fi
    to=$(layer_of "$target")
    if [ -z "$to" ] || [[ " ${allowed[$from]} " != *" $to "* ]]; then
      echo "$file ($from) includes $target (${to:-outside the layers}): against the direction" >&2
      failures=$((failures + 1))
    fi
  done < <(sed -nE 's@^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*@\1@p' "$file")
done < <(find "${layers[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

# The build refuses an upward include only while no target sees the source
# root itself: no directory-wide include folders, and none naming the root.
while IFS= read -r line; do
  echo "$line: an include folder over every layer" >&2
  failures=$((failures + 1))
done < <(grep -nE '(^|[^_])include_directories\(|target_include_directories\(.*\$\{(CMAKE_SOURCE_DIR|PROJECT_SOURCE_DIR)\}/?[ )]' \
           CMakeLists.txt $(find "${layers[@]}" tests -name CMakeLists.txt 2>/dev/null) 2>/dev/null || true)

if [ "$failures" -ne 0 ]; then
  echo "check_includes: $failures problem(s) with the layers" >&2
  exit 1
fi
echo "check_includes: $checked includes of the product's own headers, all pointing down"
