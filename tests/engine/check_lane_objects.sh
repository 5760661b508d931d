#!/usr/bin/env bash
# The AVX2 and AVX-512 objects of the engine library may define their entry
# function and nothing else the linker could share: a weak (inline or
# template) definition compiled for AVX there could be picked for every
# caller and run on a processor without AVX.
#   check_lane_objects.sh NM LIBRARY
set -euo pipefail
nm_tool=$1 library=$2
status=0
for isa in avx2 avx512; do
  symbols=$("$nm_tool" -A "$library" | grep "voice_lanes_$isa\.cpp\.o" | awk '$(NF-1) ~ /^([A-TV-Z]|[uvw])$/ {print $(NF-1), $NF}')
  expected="T _Z$( [ $isa = avx2 ] && echo 12runLanesAvx2 || echo 14runLanesAvx512 )R7LaneJobii"
  if [ "$symbols" != "$expected" ]; then
    echo "voice_lanes_$isa: shared symbols other than its entry:"; echo "$symbols"; status=1
  fi
done
exit $status
