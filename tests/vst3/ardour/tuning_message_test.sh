#!/usr/bin/env bash
# A tuning message in front of kor041.vst3 in Ardour 7's headless session
# tool: a script before the instrument sends a real-time single-note tuning
# change every cycle of a short take, and the component state saved after
# it holds the retuned note (a trailer after the 436-byte record) only when
# the host delivered the whole message as a system-exclusive data event; the
# same session without the script saves the record alone.
#   tuning_message_test.sh <kor041.vst3> <vst2-ardour-dir>
# The export formats and the sender's script are those of the VST module's
# Ardour tests. Without ardour7-lua or python3 the test is skipped (exit 77).
set -uo pipefail
bundle=$(readlink -f "$1") shared=$(readlink -f "$2")
here=$(cd "$(dirname "$0")" && pwd)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
command -v ardour7-lua >/dev/null && [ -x "$scanner" ] || { echo "ardour7-lua is not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }

work=$(mktemp -d)
trap '[ -n "${KOR_KEEP_ARDOUR_WORK:-}" ] || rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache VST3_PATH=$work/vst3
export ARDOUR_EXPORT_FORMATS_PATH=$work/formats KOR_VST3_UID=6B6F7230343156339A1E4C2D5F7B0E31
mkdir -p "$work/vst3" "$work/formats" "$XDG_CONFIG_HOME/ardour7/scripts"
cp -r "$bundle" "$work/vst3/"
cp "$shared"/kor041-float.format "$shared"/kor041-float.preset "$work/formats/"
cp "$shared/tuning_message.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
touch -d '-2 seconds' "$work/vst3/kor041.vst3/Contents/x86_64-linux/kor041.so"
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 "$scanner" -f "$work/vst3/kor041.vst3" \
  </dev/null >"$work/scan.log" 2>&1 || { echo "the VST3 scanner failed:"; cat "$work/scan.log"; exit 1; }

# The size of the component state in the saved session: Ardour keeps the
# plug-in's states as a preset file (a header, the states, a list of them).
state_size() {
  python3 - "$1/state.ardour" <<'PY'
import base64, re, struct, sys
xml = open(sys.argv[1]).read()
match = re.search(r'<vst3 [^>]*>.*?<chunk>([^<]*)</chunk>', xml, re.S)
if not match:
    sys.exit("no VST3 state in " + sys.argv[1])
data = base64.b64decode(re.sub(r"\s", "", match.group(1)))
if data[:4] != b"VST3":
    sys.exit("the VST3 state is no preset file")
at = struct.unpack_from("<q", data, 40)[0]
if data[at:at + 4] != b"List":
    sys.exit("the VST3 state has no list of its parts")
for i in range(struct.unpack_from("<i", data, at + 4)[0]):
    entry = at + 8 + i * 20
    if data[entry:entry + 4] == b"Comp":
        print(struct.unpack_from("<q", data, entry + 12)[0])
        sys.exit(0)
sys.exit("the VST3 state has no component state")
PY
}

# session <send>: a take with the sender (1) or without it (0); prints the
# component state's size. Ardour now and then aborts while saving a
# session, with any plug-in: such a run is made again, four runs at most.
session() {
  local dir=$work/session-$1 attempt
  for attempt in 1 2 3 4; do
    rm -rf "$dir" "$dir-take"
    mkdir -p "$dir-take"
    KOR_SEND=$1 KOR_SESSION_DIR=$dir KOR_TAKE_DIR=$dir-take timeout 120 ardour7-lua "$here/sysex_session.lua" \
      </dev/null >"$dir.log" 2>&1
    grep -q 'kor041-test: saved' "$dir.log" && { state_size "$dir"; return; }
  done
  echo "no session (sender $1):" >&2
  grep 'kor041-test\|rror' "$dir.log" | head >&2
  return 1
}

alone=$(session 0) || exit 1
sent=$(session 1) || exit 1
echo "component state without the sender: $alone bytes, with it: $sent bytes"
[ "$alone" = 436 ] || { echo "without the sender the state is not the record alone"; exit 1; }
if [ "$sent" -gt 436 ]; then
  echo "Ardour delivered the tuning message to the VST3 plug-in"
else
  echo "Ardour delivered no tuning message to the VST3 plug-in"
  exit 1
fi
