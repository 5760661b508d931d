#!/usr/bin/env bash
# The instance's state in Ardour 7's headless session tool, for the VST
# module and the LV2 bundle: a state with a tuning, exact pitch and learned
# controllers put into a saved session comes back whole when the session is
# opened and saved again, twice; a state the module wrote before it had
# extras (the record alone) comes back unchanged; and a tuning message in
# front of the plug-in reaches the LV2 bundle (what reaches the VST module is
# reported).
#   ardour_state_test.sh <kor041_x64.so> <preset-folder> <lv2-bundle> <kor_tuned_state> <golden-state>
# Without ardour7-lua or python3 the test is skipped (exit 77).
# KOR_KEEP_ARDOUR_WORK=1 keeps the scratch folder.
set -uo pipefail
module=$(readlink -f "$1") presets=$(readlink -f "$2") bundle=$(readlink -f "$3")
tool=$(readlink -f "$4") golden=$(readlink -f "$5")
here=$(cd "$(dirname "$0")" && pwd)
scanner=/usr/lib/ardour7/ardour-vst-scanner
command -v ardour7-lua >/dev/null && [ -x "$scanner" ] || { echo "ardour7-lua is not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }

work=$(mktemp -d)
trap '[ -n "${KOR_KEEP_ARDOUR_WORK:-}" ] || rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache LXVST_PATH=$work/vst
export LV2_PATH=$(dirname "$bundle"):/usr/lib/lv2
mkdir -p "$work/vst/kor041" "$work/tool"
cp "$module" "$work/vst/kor041/"
cp -r "$presets" "$work/vst/kor041/preset"
touch -d '-2 seconds' "$work/vst/kor041/kor041_x64.so"
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f -q "$work/vst/kor041/kor041_x64.so" \
  </dev/null >"$work/scan.log" 2>&1 || { echo "the scanner failed:"; cat "$work/scan.log"; exit 1; }
"$tool" "$work/tool" "$work/tuned.bin" || { echo "no tuned state"; exit 1; }

# put|take <kind> <session-dir> [state.bin]: the plug-in's state in the
# saved session, replaced by the file's bytes or written to stdout as hex.
state() {
  python3 - "$@" <<'PY'
import base64, re, sys, os
action, kind, session = sys.argv[1:4]
xml_path = os.path.join(session, "state.ardour")
xml = open(xml_path).read()
if kind == "vst":
    pattern = re.compile(r'(<chunk program="\d+">)([^<]*)(</chunk>)')
    text, path = xml, xml_path
else:
    folder = re.search(r'<lv2 [^>]*state-dir="([^"]+)"', xml).group(1)
    plugins = os.path.join(session, "plugins")
    path = [os.path.join(plugins, d, folder, "state.ttl") for d in os.listdir(plugins)
            if os.path.exists(os.path.join(plugins, d, folder, "state.ttl"))][0]
    text = open(path).read()
    pattern = re.compile(r'(<urn:kor:kor041#patch> """)([^"]*)("""\^\^xsd:base64Binary)')
match = pattern.search(text)
if not match:
    sys.exit("no state in " + path)
if action == "take":
    print(base64.b64decode(re.sub(r"\s", "", match.group(2))).hex())
else:
    data = base64.b64encode(open(sys.argv[4], "rb").read()).decode()
    open(path, "w").write(text[:match.start(2)] + data + text[match.end(2):])
PY
}

check() {
  local kind=$1 bytes=$2 name=$3
  local dir=$work/$kind-$name
  local plugin=""
  [ "$kind" = lv2 ] && plugin=lv2
  KOR_PLUGIN=$plugin KOR_SESSION_DIR=$dir timeout 120 ardour7-lua "$here/new_session.lua" </dev/null >"$dir.new.log" 2>&1
  grep -q 'kor041-test: saved' "$dir.new.log" || { echo "$kind $name: no session"; grep 'kor041-test\|rror' "$dir.new.log" | head; return 1; }
  state put "$kind" "$dir" "$bytes" || return 1
  local expected taken
  expected=$(od -An -v -tx1 "$bytes" | tr -d ' \n')
  for pass in 1 2; do
    KOR_SESSION_DIR=$dir timeout 120 ardour7-lua "$here/reopen_session.lua" </dev/null >"$dir.reopen-$pass.log" 2>&1
    grep -q 'kor041-test: saved again' "$dir.reopen-$pass.log" || { echo "$kind $name: the session did not reopen"; return 1; }
    taken=$(state take "$kind" "$dir") || return 1
    if [ "$taken" != "$expected" ]; then
      echo "$kind $name, reopened $pass: the state came back as ${#taken} hex digits, not the ${#expected} put in"
      return 1
    fi
  done
  echo "$kind $name: the state came back whole, $(( ${#expected} / 2 )) bytes, after two reopenings"
}

# A script in front of the plug-in sends a tuning message every cycle of a
# short take; the state saved after it holds the retuned note only where the
# host delivered the message. Ardour 7.3 hands LV2 plug-ins the whole
# message and VST plug-ins at most its first three bytes, as a short event.
sysex() {
  local kind=$1 dir=$work/$1-sysex plugin=""
  [ "$kind" = lv2 ] && plugin=lv2
  mkdir -p "$dir-take"
  KOR_PLUGIN=$plugin KOR_SESSION_DIR=$dir KOR_TAKE_DIR=$dir-take timeout 120 ardour7-lua "$here/sysex_session.lua" \
    </dev/null >"$dir.log" 2>&1
  grep -q 'kor041-test: saved' "$dir.log" || { echo "$kind: no session with the sender"; grep 'kor041-test\|rror' "$dir.log" | head; return 1; }
  local taken
  taken=$(state take "$kind" "$dir") || return 1
  if [ "${#taken}" -gt 872 ]; then echo "$kind: the host delivered the tuning message"; else echo "$kind: the host delivered no tuning message"; fi
  [ "$kind" = vst ] || [ "${#taken}" -gt 872 ]
}

export ARDOUR_EXPORT_FORMATS_PATH=$work/formats
mkdir -p "$work/formats" "$XDG_CONFIG_HOME/ardour7/scripts"
cp "$here"/kor041-float.format "$here"/kor041-float.preset "$work/formats/"
cp "$here/tuning_message.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"

# Ardour itself now and then aborts while saving a session, with any
# plug-in: a failed step is run once more, in fresh folders, before the test
# fails.
twice() {
  "$@" && return 0
  rm -rf "$work"/*-tuned* "$work"/*-record-alone* "$work"/*-sysex*
  "$@"
}

status=0
for kind in vst lv2; do
  twice check "$kind" "$work/tuned.bin" tuned || status=1
  twice check "$kind" "$golden" "record-alone" || status=1
  twice sysex "$kind" || status=1
done
exit $status
