#!/bin/sh
# The Windows editor's tests: the Linux build draws the reference pictures
# (olvenna snapshot), then the Windows test program runs under Wine in an X
# server of its own.
#   run.sh OLVENNA TEST_VST3_WIN_VIEW.exe [gtest options]
set -eu
olvenna=$1 program=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
snapshots=$(mktemp -d "${TMPDIR:-/tmp}/olvenna-snapshots.XXXXXX")
trap 'rm -rf "$snapshots"' EXIT
"$olvenna" snapshot --rate 44100 --out "$snapshots/defaults.png" >/dev/null
"$olvenna" snapshot --preset Hall --rate 44100 --out "$snapshots/hall.png" >/dev/null
"$olvenna" snapshot --preset Hall --rate 44100 --scale 2 --out "$snapshots/hall-scale2.png" >/dev/null
OLVENNA_LINUX_SNAPSHOTS="Z:$(echo "$snapshots" | tr / '\\\\')"
export OLVENNA_LINUX_SNAPSHOTS
"$here/../vst3_x11/with_xvfb.sh" "$here/../win/with_wine.sh" "$program" --gtest_brief=1 "$@"
