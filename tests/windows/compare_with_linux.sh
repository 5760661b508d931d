#!/usr/bin/env bash
# Runs the Windows module under Wine and the Linux module natively on the same
# input and compares what they give:
#   compare_with_linux.sh info|render|patch <linux-build> <windows-build> <work-dir> [song.mid]
# info:   the host's report of the module, line by line (less the module path);
# render: the same song rendered by both, sample by sample;
# patch:  a record saved on Windows loads on Linux and comes back, byte for byte;
# clap:   the song through the Windows kor041.clap and the Linux one, bit-identical;
# vst3:   the same through the two kor041.vst3 bundles.
set -euo pipefail
what=$1
linux=$2
windows=$3
work=$4/$what
song=${5:-}
wine=${KOR_WINE:-wine}

linux_module=$linux/bin/kor041_x64.so
win_module=$windows/bin/kor041_x64.dll
for f in "$linux_module" "$linux/bin/korhost" "$linux/tests-bin/kor_chunk_tool" "$linux/tests-bin/kor_wav_compare"; do
  [ -e "$f" ] || { echo "missing Linux reference file $f (build the Linux targets first)"; exit 1; }
done
rm -rf "$work"
mkdir -p "$work"
# Wine programs get Windows paths; Z: is the Unix root.
winpath() { printf 'Z:%s' "$(readlink -f "$1" | tr / '\\')"; }
onwine() { "$wine" "$@" </dev/null; }

case $what in
info)
  "$linux/bin/korhost" info "$linux_module" >"$work/linux.txt"
  onwine "$windows/bin/korhost.exe" info "$(winpath "$win_module")" >"$work/windows.raw"
  tr -d '\r' <"$work/windows.raw" >"$work/windows.txt"
  grep -v '^module:' "$work/linux.txt" >"$work/linux.cmp"
  grep -v '^module:' "$work/windows.txt" >"$work/windows.cmp"
  [ "$(wc -l <"$work/linux.cmp")" -gt 20 ] || { echo "the Linux report is too short"; cat "$work/linux.txt"; exit 1; }
  if ! diff -u "$work/linux.cmp" "$work/windows.cmp"; then
    echo "the Windows module reports differently (above: - Linux, + Windows)"
    exit 1
  fi
  echo "the reports agree: $(wc -l <"$work/linux.cmp") lines"
  ;;
render)
  [ -f "$song" ] || { echo "no song $song"; exit 1; }
  "$linux/bin/korhost" render "$linux_module" "$song" "$work/linux.wav" --quiet
  onwine "$windows/bin/korhost.exe" render "$(winpath "$win_module")" "$(winpath "$song")" \
    "$(winpath "$work")\\windows.wav" --quiet
  # Both modules compute the same single-precision arithmetic, and the table
  # builders round the double-precision sine, cosine and arctangent (which
  # agree between the two C libraries, where the float ones differ in the
  # last bit), so the renderings come out bit-identical. Should a maths
  # library ever round differently, phase modulation and the 10 Hz high-pass
  # carry a last-bit difference on to about 1e-4..1e-3; the limit allows no
  # sample to be off by more than 60 dB below the peak, and the comparison
  # says whether the two are bit-identical.
  "$linux/tests-bin/kor_wav_compare" "$work/linux.wav" "$work/windows.wav" 60 60 >"$work/comparison.txt" ||
    { cat "$work/comparison.txt"; exit 1; }
  cat "$work/comparison.txt"
  ;;
patch)
  # A sound away from the defaults in every kind of field (levels, times,
  # filters, chorus, components, mode); the Form stays 0, because a loaded
  # record always reads back as form 0.
  params=(--param 1=0.8 --param 3=0.1 --param 5=0.5 --param 6=0.3 --param 8=0.25 --param 12=0.6
          --param 16=0.4 --param 20=0.7 --param 23=0.2 --param 24=0.6 --param 25=0.45 --param 26=0.9)
  onwine "$windows/tests-bin/kor_chunk_tool.exe" "$(winpath "$win_module")" "$(winpath "$work")\\windows.bin" "${params[@]}"
  "$linux/tests-bin/kor_chunk_tool" "$linux_module" "$work/linux.bin" --in "$work/windows.bin"
  onwine "$windows/tests-bin/kor_chunk_tool.exe" "$(winpath "$win_module")" "$(winpath "$work")\\back.bin" \
    --in "$(winpath "$work")\\linux.bin"
  [ "$(stat -c %s "$work/windows.bin")" = 436 ] || { echo "the Windows record is not 436 bytes"; exit 1; }
  cmp "$work/windows.bin" "$work/linux.bin" || { echo "Linux changed the record saved on Windows"; exit 1; }
  cmp "$work/windows.bin" "$work/back.bin" || { echo "the record changed on its way back to Windows"; exit 1; }
  # The round trip must not be trivially a record of defaults.
  "$linux/tests-bin/kor_chunk_tool" "$linux_module" "$work/defaults.bin"
  if cmp -s "$work/defaults.bin" "$work/windows.bin"; then echo "the parameters did not reach the record"; exit 1; fi
  echo "436-byte record: Windows -> Linux -> Windows unchanged"
  ;;
clap)
  # The demo changes programs eight times: each goes through preset-load.
  [ -f "$song" ] || { echo "no song $song"; exit 1; }
  "$linux/bin/korhost" render "$linux/bin/kor041.clap" "$song" "$work/linux.wav" --quiet
  onwine "$windows/bin/korhost.exe" render "$(winpath "$windows/bin/kor041.clap")" "$(winpath "$song")" \
    "$(winpath "$work")\\windows.wav" --quiet
  "$linux/tests-bin/kor_wav_compare" "$work/linux.wav" "$work/windows.wav" 60 60 >"$work/comparison.txt" ||
    { cat "$work/comparison.txt"; exit 1; }
  grep -q '^bit-identical' "$work/comparison.txt" ||
    { echo "kor041.clap sounds differently on the two platforms:"; cat "$work/comparison.txt"; exit 1; }
  cat "$work/comparison.txt"
  ;;
vst3)
  [ -f "$song" ] || { echo "no song $song"; exit 1; }
  "$linux/bin/korhost" render "$linux/bin/kor041.vst3" "$song" "$work/linux.wav" --quiet
  onwine "$windows/bin/korhost.exe" render "$(winpath "$windows/bin/kor041.vst3")" "$(winpath "$song")" \
    "$(winpath "$work")\\windows.wav" --quiet
  "$linux/tests-bin/kor_wav_compare" "$work/linux.wav" "$work/windows.wav" 60 60 >"$work/comparison.txt" ||
    { cat "$work/comparison.txt"; exit 1; }
  grep -q '^bit-identical' "$work/comparison.txt" ||
    { echo "kor041.vst3 sounds differently on the two platforms:"; cat "$work/comparison.txt"; exit 1; }
  cat "$work/comparison.txt"
  ;;
*)
  echo "unknown comparison $what"; exit 2 ;;
esac
