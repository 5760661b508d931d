#!/usr/bin/env bash
# kor041.vst3 in Ardour 7: its VST3 scanner accepts the bundle, and in the
# headless session tool the plug-in loads as a VST3 instrument, the first
# pick of a factory program (Warm Pad) loads it, and a take of it, edited by
# hand, exports the samples of the VST module's take, again after the
# session is saved and reopened, which brings back the saved values (no
# program is selected over the restored sound).
#   ardour_session_test.sh <kor041.vst3> <kor041_x64.so> <preset-folder> <kor_wav_compare> <vst2-ardour-dir>
# The VST module's export formats and the second take's script are those of
# its own Ardour test. Ardour itself now and then crashes while saving or
# reopening a session (a corrupted heap in its own session code, with either
# module): a take whose ardour7-lua run ended on a signal or its time limit
# is made again, up to three times. Under load it may also start a take's
# notes a few hundred frames late, so that they meet whatever runs on the
# take's own time elsewhere: takes that differ with their sound starting at
# different frames make the round run once more. Anything else (a pick that
# never takes, takes of other samples from the same frame) fails the test at
# once. Without ardour7-lua the test is skipped (exit 77).
set -uo pipefail
bundle=$(readlink -f "$1") module=$(readlink -f "$2") presets=$(readlink -f "$3") compare=$(readlink -f "$4")
shared=$(readlink -f "$5")
here=$(cd "$(dirname "$0")" && pwd)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
vst_scanner=/usr/lib/ardour7/ardour-vst-scanner
command -v ardour7-lua >/dev/null && [ -x "$scanner" ] || { echo "ardour7-lua is not installed: skipped"; exit 77; }
uid=6B6F7230343156339A1E4C2D5F7B0E31

work=$(mktemp -d)
trap '[ -n "${KOR_KEEP_ARDOUR_WORK:-}" ] || rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache VST3_PATH=$work/vst3 LXVST_PATH=$work/vst
export ARDOUR_EXPORT_FORMATS_PATH=$work/formats KOR_VST3_UID=$uid
mkdir -p "$work/vst3" "$work/vst/kor041" "$work/formats"
cp -r "$bundle" "$work/vst3/"
cp "$module" "$work/vst/kor041/"
cp -r "$presets" "$work/vst/kor041/preset"
cp "$shared"/kor041-float.format "$shared"/kor041-float.preset "$work/formats/"
# The scan caches are stamped in whole seconds and ignore an entry older
# than the module: the modules must look older than the scans.
touch -d '-2 seconds' "$work/vst3/kor041.vst3/Contents/x86_64-linux/kor041.so" "$work/vst/kor041/kor041_x64.so"
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f "$work/vst3/kor041.vst3" \
  </dev/null >"$work/scan.log" 2>&1 || { echo "the VST3 scanner failed:"; cat "$work/scan.log"; exit 1; }
grep -qs 'category="Instrument|Synth"' "$work"/cache/ardour7/vst/*.v3i ||
  { echo "the scanner did not list the instrument:"; cat "$work/scan.log"; exit 1; }
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$vst_scanner" -f -q "$work/vst/kor041/kor041_x64.so" \
  </dev/null >"$work/vst-scan.log" 2>&1 || { echo "the VST scanner failed:"; cat "$work/vst-scan.log"; exit 1; }

# Raised when an ardour7-lua run did not end by itself (a signal, or the
# time limit's 124), and when two takes' sounds start at different frames.
ardour_fault=0
late_start=0

# lua <script> <log>: one run of the session tool.
lua() {
  timeout 120 ardour7-lua "$1" </dev/null >"$2" 2>&1
  local status=$?
  [ $status -eq 0 ] && return 0
  echo "ardour7-lua $(basename "$1") ended with status $status"
  [ $status -ge 124 ] && ardour_fault=1
  return 0
}

# take <name> <plugin>: first take, then the reopened session's take, made
# again while Ardour breaks them off.
take() {
  local attempt
  for attempt in 1 2 3; do
    ardour_fault=0
    take_once "$@" && return 0
    [ $ardour_fault -eq 1 ] || return 1
    echo "$1: Ardour broke the take off"
  done
  return 1
}
take_once() {
  local name=$1
  export KOR_PLUGIN=$2 KOR_SESSION_DIR=$work/session-$name KOR_TAKE_DIR=$work/takes-$name KOR_HAND_EDIT=1
  rm -rf "$KOR_SESSION_DIR" "$KOR_TAKE_DIR"
  mkdir -p "$KOR_TAKE_DIR/first" "$KOR_TAKE_DIR/second"
  lua "$here/first_take.lua" "$work/first-$name.log"
  lua "$shared/second_take.lua" "$work/second-$name.log"
  [ $ardour_fault -eq 0 ] || return 1
  if ! grep -q 'kor041-test: first pick ok' "$work/first-$name.log"; then
    echo "$name: the first pick of a factory program did not load it"; grep 'kor041-test' "$work/first-$name.log"
    return 1
  fi
  local saved reopened
  saved=$(grep 'kor041-test: values' "$work/first-$name.log")
  reopened=$(grep 'kor041-test: values' "$work/second-$name.log")
  if [ -z "$saved" ] || [ "$saved" != "$reopened" ]; then
    echo "$name: the reopened session has other values than the saved one"
    echo "  saved:    $saved"; echo "  reopened: $reopened"
    return 1
  fi
  for part in first second; do
    ls "$KOR_TAKE_DIR/$part"/*.wav >/dev/null 2>&1 || {
      echo "$name: the $part export is missing"; grep -h 'kor041-test\|rror' "$work"/*-"$name".log | head -20; return 1; }
  done
}
same() {   # <what> <wav> <wav>: bit-identical from the first sound
  "$compare" "$2" "$3" 1000 1000 --from-first-sound >"$work/compare.txt" 2>&1
  local status=$?
  echo "$1: $(tr '\n' ' ' <"$work/compare.txt")"
  [ $status -ne 0 ] && grep -q 'the sound starts at frame' "$work/compare.txt" && late_start=1
  return $status
}

round() {
  take vst3 vst3 && take vst2 vst2 || return 1
  grep -q 'kor041-test: loaded' "$work/first-vst3.log" || { echo "the VST3 instrument did not load"; return 1; }
  local a b c
  a=$(ls "$work"/takes-vst3/first/*.wav | head -n 1)
  b=$(ls "$work"/takes-vst3/second/*.wav | head -n 1)
  c=$(ls "$work"/takes-vst2/first/*.wav | head -n 1)
  same "VST3 take against the VST module's" "$a" "$c" && same "VST3 take after save and reopen" "$a" "$b"
}

round && exit 0
[ $late_start -eq 1 ] || exit 1
echo "the takes' sounds start at different frames: once more"
late_start=0
round
