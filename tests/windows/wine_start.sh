#!/usr/bin/env bash
# Runs a Windows program under Wine for ctest and gtest discovery:
#   wine_start.sh WINE PROGRAM [ARGUMENT...]
# Now and then, with many Wine programs started one after another, Wine fails
# to start one at all: it exits at once with an error code and prints nothing.
# Such a start is made again (three times at most), with a line saying so. A
# program that printed anything has started, and its result stands as it is.
set -u
wine=$1
shift
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  # Files, not pipes: service processes started by Wine inherit the streams,
  # and a pipe they hold open would never end.
  "$wine" "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ]; then
    cat "$out"
    cat "$err" >&2
    exit "$status"
  fi
  echo "wine_start: Wine did not start $1 (exit $status, no output), attempt $attempt" >&2
  sleep 1
done
exit "$status"
