# Shared by the application's JACK tests (sourced): a private JACK server on
# the dummy back end, the application started headless against it, and the
# clean-up of both.
#   start_jack RATE PERIOD    start_app ARGS...    stop_app (sets app_status)
set -euo pipefail
scratch=$(mktemp -d)
export JACK_DEFAULT_SERVER="kor041_test_$$_$RANDOM"
export XDG_CONFIG_HOME="$scratch/config"
jackd_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

wait_for_port() {   # PORT: up to 10 s
  for _ in $(seq 100); do
    jack_lsp 2>/dev/null | grep -qx "$1" && return 0
    sleep 0.1
  done
  echo "no port $1 appeared" >&2
  return 1
}

start_jack() {
  jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r "$1" -p "$2" >"$scratch/jackd.log" 2>&1 &
  jackd_pid=$!
  wait_for_port system:playback_1
}

start_app() {
  "$KOR_APP" --no-gui "$@" >"$scratch/app.log" 2>&1 &
  app_pid=$!
  wait_for_port kor041:midi_in
}

stop_app() {
  kill -TERM "$app_pid"
  app_status=0
  wait "$app_pid" || app_status=$?
  app_pid=
}
