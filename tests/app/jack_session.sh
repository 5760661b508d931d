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
# No server may outlive its test: a machine runs only a few JACK servers at once.
cleanup() {
  set +e
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

wait_for_port() {   # PORT [SECONDS]: up to 10 s
  for _ in $(seq $((${2:-10} * 10))); do
    jack_lsp 2>/dev/null | grep -qx "$1" && return 0
    sleep 0.1
  done
  echo "no port $1 appeared" >&2
  [ -s "$scratch/app.log" ] && cat "$scratch/app.log" >&2
  return 1
}

# Servers starting at the same moment in parallel tests now and then fail
# on JACK's shared registry: a server that does not come up is started again.
start_jack() {
  for attempt in 1 2 3; do
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r "$1" -p "$2" >"$scratch/jackd.log" 2>&1 &
    jackd_pid=$!
    wait_for_port system:playback_1 5 2>/dev/null && return 0
    # It may have ended by itself already.
    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
    jackd_pid=
    sleep "0.$((RANDOM % 9 + 1))"
  done
  echo "jackd did not start:" >&2
  cat "$scratch/jackd.log" >&2
  return 1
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
