#!/usr/bin/env bash
# kor041 in Ardour 7's headless session tool (Debian's ardour package):
#  - the first pick of a factory preset (Warm Pad) loads it;
#  - a session with that program, which uses the LFO and the chorus, edited
#    by hand and with Form automated over the take, exports the same samples
#    after it is saved and reopened, and reopens with the saved values (no
#    program is selected over the restored sound).
#   ardour_session_test.sh <kor041_x64.so> <preset-folder> <kor_wav_compare>
# Ardour itself now and then aborts while saving a session, with any
# plug-in: a failed round is run once more before the test fails. Without
# ardour7-lua the test is skipped (exit 77). KOR_KEEP_ARDOUR_WORK=1 keeps the
# scratch folder (sessions, takes, logs).
set -uo pipefail
module=$(readlink -f "$1") presets=$(readlink -f "$2") compare=$(readlink -f "$3")
here=$(cd "$(dirname "$0")" && pwd)
scanner=/usr/lib/ardour7/ardour-vst-scanner
command -v ardour7-lua >/dev/null && [ -x "$scanner" ] || { echo "ardour7-lua is not installed: skipped"; exit 77; }

work=$(mktemp -d)
trap '[ -n "${KOR_KEEP_ARDOUR_WORK:-}" ] || rm -rf "$work"' EXIT
# Ardour's settings, caches and plug-in folders all inside the scratch folder.
export LXVST_PATH=$work/vst
export ARDOUR_EXPORT_FORMATS_PATH=$work/formats
mkdir -p "$work/vst/kor041" "$work/formats"
cp "$module" "$work/vst/kor041/"
cp -r "$presets" "$work/vst/kor041/preset"
cp "$here"/kor041-float.format "$here"/kor041-float.preset "$work/formats/"
# The scan cache is stamped in whole seconds and ignores an entry older than
# the module: the module must look older than the scan.
touch -d '-2 seconds' "$work/vst/kor041/kor041_x64.so"
# scan <n>: Ardour's settings and caches for round n, new for each round:
# what Ardour keeps from one run to the next must not carry a late start
# from one round into the others.
scan() {
  export XDG_CONFIG_HOME=$work/config-$1 XDG_CACHE_HOME=$work/cache-$1
  LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f -q "$work/vst/kor041/kor041_x64.so" \
    </dev/null >"$work/scan-$1.log" 2>&1 || { echo "the scanner failed:"; cat "$work/scan-$1.log"; return 1; }
}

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
  scan "$n" || exit 1
  export KOR_SESSION_DIR=$work/session-$n KOR_TAKE_DIR=$work/takes-$n KOR_AUTOMATE_FORM=1 KOR_HAND_EDIT=1
  mkdir -p "$KOR_TAKE_DIR/first" "$KOR_TAKE_DIR/second"
  lua "$work/first-$n.log" ardour7-lua "$here/first_take.lua"
  lua "$work/second-$n.log" ardour7-lua "$here/second_take.lua"
  if ! grep -q 'kor041-test: first pick ok' "$work/first-$n.log"; then
    echo "round $n: the first pick of a factory preset did not load it"; grep 'kor041-test' "$work/first-$n.log"
    return 1
  fi
  local savedValues restoredValues
  savedValues=$(grep 'kor041-test: values' "$work/first-$n.log")
  restoredValues=$(grep 'kor041-test: values' "$work/second-$n.log")
  if [ -z "$savedValues" ] || [ "$savedValues" != "$restoredValues" ]; then
    echo "round $n: the reopened session has other values than the saved one"
    echo "  saved:    $savedValues"; echo "  reopened: $restoredValues"
    return 1
  fi
  local first second
  first=$(ls "$KOR_TAKE_DIR"/first/*.wav 2>/dev/null | head -n 1)
  second=$(ls "$KOR_TAKE_DIR"/second/*.wav 2>/dev/null | head -n 1)
  if [ -z "$first" ] || [ -z "$second" ]; then
    echo "round $n: an export is missing"; grep -h 'kor041-test\|rror' "$work/first-$n.log" "$work/second-$n.log" | head -20
    return 1
  fi
  # Margins no difference can meet: only bit-identical takes pass, compared
  # from their first sound (Ardour sometimes starts a take a few hundred
  # frames late; the sound itself must be the same).
  "$compare" "$first" "$second" 1000 1000 --from-first-sound >"$work/compare-$n.txt" 2>&1
  local status=$?
  echo "round $n: $(tr '\n' ' ' <"$work/compare-$n.txt")"
  [ $status -ne 0 ] && grep -q 'the sound starts at frame' "$work/compare-$n.txt" && late=1
  return $status
}

# A second round for any failure; up to four while Ardour itself breaks
# rounds off or starts a take's notes late against its automation (takes
# whose sound starts at different frames). Takes that differ from the same
# frame fail.
for n in 1 2 3 4; do
  broke=0 late=0
  round $n && exit 0
  [ $n -ge 2 ] && [ $broke -eq 0 ] && [ $late -eq 0 ] && exit 1
done
exit 1
