#!/usr/bin/env bash
# Qtractor scans plug-ins out of process: its scanner reads "CLAP:<module>"
# lines on its standard input and prints one line for each plug-in it could
# create, "CLAP|name|audio in:out|MIDI in:out|controls in:out|flags|path|...".
# It needs neither a sound card nor a display. The installed kor041.clap must
# come out as an instrument: MIDI in, two audio outputs, its 28 settings.
#   qtractor_scan.sh <cmake> <build-dir> <clap-dir-under-prefix>     (77: no Qtractor here)
set -euo pipefail
cmake=$1 build=$2 dir=$3
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
[ -x "$scanner" ] || { echo "no Qtractor scanner at $scanner (apt-get install qtractor)"; exit 77; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" --component clap >/dev/null
module=$prefix/$dir/kor041.clap
found=$(echo "CLAP:$module" | env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$scanner" 2>"$prefix/scan.err" || true)
echo "scanner: $found"
if ! printf '%s\n' "$found" | grep -q "^CLAP|Velum K|0:2|1:0|28:1|[^|]*|$module|"; then
  echo "Qtractor did not list kor041.clap as a CLAP instrument:"
  cat "$prefix/scan.err"
  exit 1
fi
