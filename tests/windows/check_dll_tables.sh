#!/usr/bin/env bash
# The module a Windows host loads must need nothing but system DLLs (no C++
# runtime beside it) and must export exactly its entry point under the names
# hosts look up (VSTPluginMain and main by default), all at one address.
#   check_dll_tables.sh <objdump> <module.dll> [--apart] [EXPORT...]
# --apart: the exports are different functions (a VST3 module's entries).
set -euo pipefail
export LC_ALL=C
objdump=$1
module=$2
shift 2
apart=0
[ "${1:-}" = --apart ] && { apart=1; shift; }
exports=("$@")
[ ${#exports[@]} -gt 0 ] || exports=(VSTPluginMain main)
expected=$(printf '%s\n' "${exports[@]}" | sort | tr '\n' ' ')
table=$("$objdump" -p "$module")

fail=0
allowed='^(kernel32|user32|gdi32|comdlg32|shell32|ole32|advapi32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
imports=$(printf '%s\n' "$table" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || { echo "no import table found in $module"; exit 1; }
while read -r dll; do
  if ! printf '%s\n' "$dll" | grep -Eq "$allowed"; then
    echo "imports a non-system DLL: $dll"
    fail=1
  fi
done <<<"$imports"

# Export lines look like: "  [   0] +base[   1]  0001 VSTPluginMain" (objdump
# prints the address table separately, keyed by ordinal).
names=$(printf '%s\n' "$table" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' \
          | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*\(.*\)$/\1/p' | awk '{print $NF}' | sort)
if [ "$(printf '%s\n' "$names" | tr '\n' ' ')" != "$expected" ]; then
  echo "exports are not exactly $expected:"
  printf '  %s\n' "$names"
  fail=1
fi
addresses=$(printf '%s\n' "$table" | sed -n '/Export Address Table/,/^$/p' \
              | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*+base\[[[:space:]]*[0-9]*\][[:space:]]*\([0-9a-fA-F]*\).*/\1/p' | sort -u)
if [ $apart -eq 0 ] && [ "$(printf '%s\n' "$addresses" | grep -c .)" != 1 ]; then
  echo "the exports do not share one address:"
  printf '  %s\n' "$addresses"
  fail=1
fi

[ $fail -eq 0 ] && echo "imports: $(echo $imports); exports: $(echo $names)$([ $apart -eq 1 ] || echo ' at one address')"
exit $fail
