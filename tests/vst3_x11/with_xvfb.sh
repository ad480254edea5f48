#!/bin/sh
# Runs a program against an X server of its own: starts Xvfb on a free
# display (it reports the number itself), runs the program with DISPLAY set,
# stops the server and returns the program's status. Without Xvfb it fails:
# the editor's tests must not pass by not running.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "$0: Xvfb is not installed (scripts/install-deps installs xvfb)" >&2
  exit 2
fi
numberFile=$(mktemp)
# -noreset: the server would otherwise reset (and refuse connections for a
# moment) whenever its last client leaves, as happens between tests.
Xvfb -displayfd 3 -screen 0 2400x1600x24 -nolisten tcp -noreset 3>"$numberFile" 2>/dev/null &
server=$!
tries=0
while [ ! -s "$numberFile" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ $tries -ge 200 ]; then
    echo "$0: Xvfb did not start" >&2
    rm -f "$numberFile"
    exit 2
  fi
  tries=$((tries + 1))
  sleep 0.05
done
DISPLAY=":$(head -n 1 "$numberFile")"
export DISPLAY
rm -f "$numberFile"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
