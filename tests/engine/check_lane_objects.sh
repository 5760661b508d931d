#!/usr/bin/env bash
# Every product and sum is rounded on its own (no fused multiply-add
# anywhere), and the module must run on any 64-bit x86 processor: only the engine's objects
# built for AVX2 or AVX-512 may hold their instructions, and those objects may
# define entry functions and nothing the linker could share: a weak (inline
# or template) definition compiled for AVX there could be picked for every
# caller and run on a processor without AVX.
#   check_lane_objects.sh NM OBJDUMP LIBRARY
set -euo pipefail
nm_tool=$1 objdump_tool=$2 library=$3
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
# Every other object: SSE2 at most (no VEX or EVEX encoded instruction).
wide=$("$objdump_tool" -d --no-show-raw-insn "$library" |
  awk '/file format/ {object=$1} /%[yz]mm|%k[0-7]|\tv[a-z0-9]+ .*%xmm/ {print object}' |
  grep -vE '_avx(2|512)\.cpp\.o(bj)?:' | sort -u || true)
if [ -n "$wide" ]; then
  echo "AVX instructions outside the AVX objects:"; echo "$wide"; status=1
fi
fused=$("$objdump_tool" -d --no-show-raw-insn "$library" |
  awk '/file format/ {object=$1} /\tvfn?m(add|sub)/ {print object}' | sort -u || true)
if [ -n "$fused" ]; then
  echo "fused multiply-add instructions in:"; echo "$fused"; status=1
fi
exit $status
