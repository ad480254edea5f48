#!/bin/sh
# Runs a Windows program (and its arguments) under Wine in a prefix of its
# own, made in a temporary folder for this run and removed afterwards; the
# program's exit code is ours. Several programs can share one prefix:
#   with_wine.sh --each PROGRAM.exe... -- ARGS   runs each with ARGS, fails when any fails.
# Only this prefix's wineserver is ended, never wine processes by name.
set -u
WINE=${WINE:-/usr/lib/wine/wine64}
[ -x "$WINE" ] || WINE=$(command -v wine64 || true)
if [ -z "$WINE" ]; then
  echo "with_wine.sh: wine64 is not installed (scripts/install-deps installs it)" >&2
  exit 1
fi
WINESERVER=$(dirname "$WINE")/wineserver
[ -x "$WINESERVER" ] || WINESERVER=wineserver
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/olvenna-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  "$WINESERVER" -k >/dev/null 2>&1
  "$WINESERVER" -w >/dev/null 2>&1
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT INT TERM
# The first start makes the prefix (tens of seconds); do it apart from the
# programs so that their output stays their own.
"$WINE" cmd /c exit >/dev/null 2>&1

if [ "${1:-}" = "--each" ]; then
  shift
  programs=""
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do programs="$programs $1"; shift; done
  [ "${1:-}" = "--" ] && shift
  status=0
  for p in $programs; do
    echo "== $(basename "$p")"
    "$WINE" "$p" "$@" || { echo "FAILED: $(basename "$p")" >&2; status=1; }
  done
  exit $status
fi
"$WINE" "$@"
