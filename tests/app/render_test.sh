#!/usr/bin/env bash
# The application plays the demo song from a JACK client exactly as korhost
# renders it through the VST module at the same block length; the session it
# saves on exit, restored in a second run, plays the same sound as that
# state handed to the module as its chunk.
#   render_test.sh APP KORHOST MODULE PLAYER DEMO.mid
KOR_APP=$1 korhost=$2 module=$3 player=$4 demo=$5
. "$(dirname "$0")/jack_session.sh"
rate=44100 period=256

start_jack $rate $period
"$korhost" render "$module" "$demo" "$scratch/demo.wav" --rate $rate --block $period --quiet
start_app --state "$scratch/session"
"$player" "$demo" "$scratch/demo.wav" || { stop_app; cat "$scratch/app.log"; exit 1; }
stop_app
[ "$app_status" -eq 0 ] || { echo "the application exited with $app_status"; cat "$scratch/app.log"; exit 1; }
grep -aq '^program 7$' "$scratch/session" || { echo "the session does not keep the last program (7)"; exit 1; }

# A phrase without program changes, played by the restored sound and by the
# module given the saved host state.
python3 - "$scratch/phrase.mid" <<'PY'
import struct, sys
events = []
for i, note in enumerate([60, 64, 67, 72]):
    events += [(i * 240, bytes([0x90, note, 100])), (i * 240 + 600, bytes([0x80, note, 0]))]
events.sort(key=lambda e: e[0])
track, last = b"", 0
for tick, message in events:
    delta, out = tick - last, []
    last = tick
    out.append(delta & 0x7F)
    while delta > 0x7F:
        delta >>= 7
        out.insert(0, (delta & 0x7F) | 0x80)
    track += bytes(out) + message
track += b"\x00\xff\x2f\x00"
with open(sys.argv[1], "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track)
PY
tail -c 436 "$scratch/session" >"$scratch/state.bin"
"$korhost" render "$module" "$scratch/phrase.mid" "$scratch/phrase.wav" --rate $rate --block $period \
  --chunk "$scratch/state.bin" --quiet
start_app --state "$scratch/session"
"$player" "$scratch/phrase.mid" "$scratch/phrase.wav" || { stop_app; cat "$scratch/app.log"; exit 1; }
stop_app
[ "$app_status" -eq 0 ] || { echo "the restored application exited with $app_status"; exit 1; }
grep -aq '^program 7$' "$scratch/session" || { echo "the restored session lost its program"; exit 1; }
echo "demo and restored state both equal the module's render"
