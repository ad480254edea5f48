#!/bin/sh
# The Windows build sounds like the Linux build: the same impulse through
# the same stored state, rendered by the Linux `olvenna render` and by the
# Windows module in our own Windows host under Wine, differ by no more than
# the FFT back ends' rounding (relative RMS <= 1e-5).
#   compare.sh OLVENNA RENDER_COMPARE RENDER_HOST.exe
set -eu
olvenna=$1 compare=$2 host=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/olvenna-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

# preset, rate: presets of each kind at 48 kHz, two of them at 44.1 and 96 kHz.
cases="Default:48000 Hall:48000 Plate-bright:48000 Echo-accel:48000 Cathedral-cosmic:48000 Z-zone-distant:48000
Hall:44100 Y-zone-swell:44100 Hall:96000 Y-zone-swell:96000"
block=512
jobs=""
i=0
for c in $cases; do
  preset=${c%%:*} rate=${c##*:}
  [ -f "$work/impulse-$rate.wav" ] || "$compare" impulse "$work/impulse-$rate.wav" "$rate"
  "$olvenna" state --preset "$preset" --out "$work/state-$i.bin" >/dev/null
  "$olvenna" render "$work/impulse-$rate.wav" "$work/linux-$i.wav" --state "$work/state-$i.bin" --block $block \
    >/dev/null
  frames=$("$compare" frames "$work/linux-$i.wav")
  jobs="$jobs Z:$work/state-$i.bin $rate $block $frames Z:$work/windows-$i.f32"
  i=$((i + 1))
done
# One Wine session for every job.
# shellcheck disable=SC2086
"$here/../win/with_wine.sh" "$host" $jobs

status=0
i=0
for c in $cases; do
  printf '%s at %s Hz: ' "${c%%:*}" "${c##*:}"
  "$compare" check "$work/linux-$i.wav" "$work/windows-$i.f32" || status=1
  i=$((i + 1))
done
exit $status
