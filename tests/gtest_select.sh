#!/bin/sh
# Runs a test program on a selection of its tests and fails when a pattern
# of the selection selects none, rather than pass with nothing run (a suite
# renamed, a pattern mistyped):
#   gtest_select.sh 'Suite.*:Prefix*' PROGRAM [ARGS...]
set -uf
[ $# -ge 2 ] || { echo "usage: $0 PATTERNS PROGRAM [ARGS...]" >&2; exit 2; }
patterns=$1 program=$2
shift 2
status=0
for pattern in $(echo "$patterns" | tr ':' ' '); do
  if ! "$program" --gtest_list_tests --gtest_filter="$pattern" | grep -q '^  '; then
    echo "$0: '$pattern' selects no test of $(basename "$program")" >&2
    status=1
  fi
done
[ $status -eq 0 ] || exit $status
exec "$program" --gtest_filter="$patterns" "$@"
