#!/usr/bin/env bash
# Checks that the source files of a static library call each other one way
# only: no file reaches, through any chain of calls, back to itself.
#
# The graph is read from the library's object files, one per source file:
# an object that leaves a symbol undefined which another object defines
# calls (or reads) that file. So it sees what the linker sees: calls and data
# references between files. Inline functions and templates from a header are
# compiled into each file that uses them, so what they call counts as a call
# of that file. Member functions of one record defined in several files are
# separate symbols and need no special case. A call through a function
# pointer handed down (a callback) names no symbol and is not seen.
# Weak definitions (inline functions emitted out of line in several objects)
# name a file only where no object defines the symbol outright.
#
#   check_calls.sh NM LIBRARY            fails on a circle and prints it
#   check_calls.sh NM LIBRARY --print    also prints every call between files
set -euo pipefail
nm_tool=$1 library=$2 print=${3:-}
[ -f "$library" ] || { echo "check_calls: no library $library" >&2; exit 1; }

# "file symbol" for each call from one file into another, sorted and unique.
edges=$("$nm_tool" -A "$library" | awk '
  {
    head = $1; sub(/:[0-9a-fA-F]*$/, "", head); sub(/^.*:/, "", head)
    sub(/\.o(bj)?$/, "", head)
    type = $(NF-1); symbol = $NF
    if (type == "U") { uses[head, symbol] = 1; users[symbol] = users[symbol] " " head }
    else if (type ~ /^[TDBRC]$/) strong[symbol] = strong[symbol] " " head
    else if (type ~ /^[VW]$/) weak[symbol] = weak[symbol] " " head
  }
  END {
    for (symbol in users) {
      definers = symbol in strong ? strong[symbol] : weak[symbol]
      if (definers == "") continue   # outside the library
      n = split(users[symbol], from, " "); m = split(definers, to, " ")
      for (i = 1; i <= n; ++i) for (j = 1; j <= m; ++j)
        if (from[i] != to[j]) print from[i], to[j], symbol
    }
  }' | sort -u)

files=$("$nm_tool" -A "$library" 2>/dev/null | awk '{h = $1; sub(/:[0-9a-fA-F]*$/, "", h); sub(/^.*:/, "", h); sub(/\.o(bj)?$/, "", h); print h}' | sort -u | wc -l)
pairs=$(printf '%s\n' "$edges" | awk 'NF {print $1, $2}' | sort -u)

demangle() { if command -v c++filt >/dev/null; then c++filt; else cat; fi; }

if [ "$print" = "--print" ]; then
  printf '%s\n' "$edges" | awk 'NF {print $1 " -> " $2 ": " $3}' | demangle
fi

# tsort names the files of each circle it meets, one circle a line here; the
# calls between those files show where each closes.
loops=$(printf '%s\n' "$pairs" | { tsort 2>&1 >/dev/null || true; } | awk '
  /input contains a loop/ {if (l != "") print l; l = ""; next}
  {sub(/^tsort: /, ""); l = l == "" ? $0 : l " " $0}
  END {if (l != "") print l}')
if [ -n "$loops" ]; then
  echo "check_calls: files of $library that call each other in a circle:" >&2
  printf '%s\n' "$loops" | sed 's/^/  circle: /' >&2
  echo "calls between them:" >&2
  printf '%s\n' "$edges" | awk -v members=" $(echo $loops) " '
    NF && index(members, " " $1 " ") && index(members, " " $2 " ") {print "  " $1 " -> " $2 ": " $3}' | demangle >&2
  exit 1
fi
echo "check_calls: $files files, $(printf '%s\n' "$pairs" | awk 'NF' | wc -l) calling pairs, no circle"
