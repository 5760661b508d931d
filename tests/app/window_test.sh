#!/usr/bin/env bash
# The application's window on an Xvfb screen: it opens titled with the
# sound's name, a drag on a knob changes the sound, which the session file
# has a few seconds later, and the close button ends the program cleanly
# with that sound saved.
#   window_test.sh APP DRIVER
KOR_APP=$1 driver=$2
. "$(dirname "$0")/jack_session.sh"
start_jack 44100 256
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset 3>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; cleanup' EXIT
for _ in $(seq 50); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$scratch/display")

run_window() {
  "$KOR_APP" --state "$scratch/session" >"$scratch/app.log" 2>&1 &
  app_pid=$!
  title=$("$driver" title)
}
finish_window() {
  "$driver" close
  app_status=0
  wait "$app_pid" || app_status=$?
  app_pid=
  [ "$app_status" -eq 0 ] || { echo "closing the window ended the program with $app_status"; cat "$scratch/app.log"; exit 1; }
}

run_window
case "$title" in
  *" - kor041") ;;
  *) echo "the window is titled \"$title\", not after the sound"; exit 1 ;;
esac
finish_window
cp "$scratch/session" "$scratch/before"

run_window
"$driver" drag 92 110 0 -60     # the Range knob, upwards
# The running program saves a change within a few seconds.
for _ in $(seq 50); do cmp -s "$scratch/before" "$scratch/session" || break; sleep 0.1; done
cmp -s "$scratch/before" "$scratch/session" && { echo "the drag was not saved within 5 s"; exit 1; }
cp "$scratch/session" "$scratch/while-running"
finish_window
cmp -s "$scratch/while-running" "$scratch/session" || { echo "the session saved at exit is not the one saved after the drag"; exit 1; }
echo "window opened as \"$title\", the drag changed the sound, the close button saved it"
