#!/usr/bin/env bash
# The application's refusals are one clear line and a non-zero exit; a
# damaged session file is reported and the default sound plays instead.
#   errors_test.sh APP
KOR_APP=$1
. "$(dirname "$0")/jack_session.sh"

# The JACK library may add lines of its own (its metadata database, when
# another test's server is coming or going): the program's own word is the
# one line that starts with its name.
expect_refusal() {   # CODE TEXT ARGS...: exits with CODE, one line of its own containing TEXT
  local code=$1 text=$2 status=0
  shift 2
  "$KOR_APP" --no-gui "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  [ "$status" -eq "$code" ] || { echo "kor041 $* exited with $status, not $code"; cat "$scratch/err"; exit 1; }
  [ "$(grep -c '^kor041: ' "$scratch/err")" -eq 1 ] && grep '^kor041: ' "$scratch/err" | grep -q -- "$text" ||
    { echo "kor041 $* said:"; cat "$scratch/err"; exit 1; }
}

expect_refusal 1 'jackd -d dummy' --state "$scratch/s"          # no server yet
start_jack 48000 128
expect_refusal 2 '"--bogus"' --bogus
expect_refusal 2 '--channel' --channel 99
expect_refusal 1 '"nowhere:in"' --to nowhere:in --state "$scratch/s"
expect_refusal 1 '"system:playback_1" is not a MIDI output' --from system:playback_1 --state "$scratch/s"
"$KOR_APP" --help | grep -q -- '--no-gui' || { echo "--help does not list --no-gui"; exit 1; }
"$KOR_APP" --version | grep -qE '^kor041 [0-9]+\.[0-9]+\.[0-9]+$' || { echo "--version says: $("$KOR_APP" --version)"; exit 1; }

# A fresh start saves the default sound; a damaged file gives that sound too.
start_app --state "$scratch/fresh"
stop_app
for damage in cut garbage; do
  cp "$scratch/fresh" "$scratch/damaged"
  case $damage in
    cut) head -c -10 "$scratch/fresh" >"$scratch/damaged" ;;
    garbage) printf 'kor041-session 1\nprogram 3\n' >"$scratch/damaged" ;;
  esac
  start_app --state "$scratch/damaged"
  stop_app
  [ "$app_status" -eq 0 ] || { echo "kor041 with a damaged session ($damage) exited with $app_status"; exit 1; }
  grep -q "damaged" "$scratch/app.log" || { echo "no word of the damaged session ($damage)"; cat "$scratch/app.log"; exit 1; }
  cmp -s "$scratch/fresh" "$scratch/damaged" || { echo "a damaged session ($damage) did not give the default sound"; exit 1; }
done
echo "every refusal said what was wrong; damaged sessions gave the default sound"
