#!/usr/bin/env bash
# The LV2 bundle in Ardour 7's headless session tool (Debian's ardour
# package), as the VST module's test drives it (tests/vst2/ardour): the first
# pick of a factory preset (Warm Pad) loads it, the session, saved with the
# plug-in's state and reopened, exports the same samples, and they are the
# samples the VST module gives in the same session.
#   ardour_lv2_session_test.sh <bundle-dir> <kor_wav_compare> <vst-test-dir> <kor041_x64.so> <preset-folder>
# Ardour now and then aborts while saving a session, with any plug-in: a
# failed round is run once more. Without ardour7-lua the test is skipped
# (exit 77). KOR_KEEP_ARDOUR_WORK=1 keeps the scratch folder.
set -uo pipefail
bundle=$(readlink -f "$1") compare=$(readlink -f "$2") formats=$(readlink -f "$3")
module=$(readlink -f "$4") presets=$(readlink -f "$5")
scanner=/usr/lib/ardour7/ardour-vst-scanner
command -v ardour7-lua >/dev/null && [ -x "$scanner" ] || { echo "ardour7-lua is not installed: skipped"; exit 77; }

work=$(mktemp -d)
trap '[ -n "${KOR_KEEP_ARDOUR_WORK:-}" ] || rm -rf "$work"' EXIT
# LV2 bundles need no scan: the search path names this one and the
# standard's own specifications.
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache LV2_PATH=$(dirname "$bundle"):/usr/lib/lv2
export ARDOUR_EXPORT_FORMATS_PATH=$work/formats LXVST_PATH=$work/vst
mkdir -p "$work/formats" "$work/vst/kor041"
cp "$formats"/kor041-float.format "$formats"/kor041-float.preset "$work/formats/"
# The VST module for the comparison, scanned as its own test does it.
cp "$module" "$work/vst/kor041/"
cp -r "$presets" "$work/vst/kor041/preset"
touch -d '-2 seconds' "$work/vst/kor041/kor041_x64.so"
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f -q "$work/vst/kor041/kor041_x64.so" \
  </dev/null >"$work/scan.log" 2>&1 || { echo "the scanner failed:"; cat "$work/scan.log"; exit 1; }

# lua <log> <command...>: one run of the session tool; one that did not end
# by itself (a signal, or the time limit's 124) is Ardour breaking the round
# off, which makes it worth another.
broke=0
lua() {
  local log=$1 status=0
  shift
  timeout 120 "$@" </dev/null >"$log" 2>&1 || status=$?
  [ $status -ge 124 ] && { echo "$(basename "$log" .log): the session tool ended with status $status"; broke=1; }
  return 0
}

round() {
  local n=$1
  export KOR_SESSION_DIR=$work/session-$n KOR_TAKE_DIR=$work/takes-$n
  mkdir -p "$KOR_TAKE_DIR/first" "$KOR_TAKE_DIR/second" "$KOR_TAKE_DIR/vst"
  lua "$work/first-$n.log" env KOR_PLUGIN=lv2 ardour7-lua "$formats/first_take.lua"
  lua "$work/second-$n.log" ardour7-lua "$formats/second_take.lua"
  # The same session with the VST module, into a session folder of its own.
  KOR_SESSION_DIR=$work/session-vst-$n KOR_TAKE_DIR=$KOR_TAKE_DIR/vst-session \
    lua "$work/vst-$n.log" ardour7-lua "$formats/first_take.lua"
  if ! grep -q 'kor041-test: first pick ok' "$work/first-$n.log"; then
    echo "round $n: the first pick of a factory preset did not load it"; grep 'kor041-test' "$work/first-$n.log"
    return 1
  fi
  local first second vst
  first=$(ls "$KOR_TAKE_DIR"/first/*.wav 2>/dev/null | head -n 1)
  second=$(ls "$KOR_TAKE_DIR"/second/*.wav 2>/dev/null | head -n 1)
  vst=$(ls "$KOR_TAKE_DIR"/vst-session/first/*.wav 2>/dev/null | head -n 1)
  if [ -z "$first" ] || [ -z "$second" ] || [ -z "$vst" ]; then
    echo "round $n: an export is missing"; grep -h 'kor041-test\|rror' "$work/first-$n.log" "$work/second-$n.log" | head -20
    return 1
  fi
  # Only bit-identical takes pass, compared from their first sound.
  "$compare" "$first" "$second" 1000 1000 --from-first-sound >"$work/compare-$n.txt" 2>&1
  local reopened=$?
  echo "round $n, reopened: $(tr '\n' ' ' <"$work/compare-$n.txt")"
  "$compare" "$first" "$vst" 1000 1000 --from-first-sound >"$work/compare-vst-$n.txt" 2>&1
  local against=$?
  echo "round $n, against the VST module: $(tr '\n' ' ' <"$work/compare-vst-$n.txt")"
  [ $reopened -eq 0 ] && [ $against -eq 0 ]
}

# A second round for any failure (Ardour now and then starts a take late);
# up to four while Ardour itself breaks rounds off.
for n in 1 2 3 4; do
  broke=0
  round $n && exit 0
  [ $n -ge 2 ] && [ $broke -eq 0 ] && exit 1
done
exit 1
