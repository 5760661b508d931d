#!/usr/bin/env bash
# The objects of the engine library built for AVX2 or AVX-512 may define
# entry functions and nothing the linker could share: a weak (inline or
# template) definition compiled for AVX there could be picked for every
# caller and run on a processor without AVX.
#   check_lane_objects.sh NM LIBRARY
set -euo pipefail
nm_tool=$1 library=$2
listing=$("$nm_tool" -A "$library")
objects=$(printf '%s\n' "$listing" | grep -oE '[a-z_]+_avx(2|512)\.cpp\.o(bj)?' | sort -u)
[ -n "$objects" ] || { echo "no AVX objects in $library"; exit 1; }
status=0
for object in $objects; do
  shared=$(printf '%s\n' "$listing" | grep -F ":$object:" | awk '$(NF-1) ~ /^([A-SV-Z]|[uvw])$/ {print $(NF-1), $NF}')
  if [ -n "$shared" ]; then
    echo "$object shares more than its entry functions:"; echo "$shared"; status=1
  fi
done
exit $status
