#!/bin/sh
# Debian's lv2file renders an impulse through the LV2 plug-in's preset
# "Hall" as `olvenna render` does through the same preset: the same audio,
# lv2file's output later by the latency the plug-in reports (lv2file
# compensates none).
#   lv2file_test.sh OLVENNA AUDIO_TOOL RENDER_COMPARE LV2_DIR
set -eu
olvenna=$1 tool=$2 impulse=$3
LV2_PATH=$(cd "$4" && pwd)
export LV2_PATH
work=$(mktemp -d "${TMPDIR:-/tmp}/olvenna-lv2file.XXXXXX")
trap 'rm -rf "$work"' EXIT
uri=https://tarnwick.example.org/lv2/olvenna/stereo
status=0
for case in 48000:512 44100:256 96000:1024; do
  rate=${case%%:*} block=${case##*:}
  "$impulse" impulse "$work/impulse.wav" "$rate" 4
  "$olvenna" render "$work/impulse.wav" "$work/render.wav" --preset Hall --block "$block" >/dev/null
  lv2file -i "$work/impulse.wav" -o "$work/lv2file.wav" -P Hall -b "$block" "$uri" >"$work/log" 2>&1 ||
    { cat "$work/log"; exit 1; }
  latency=$("$tool" latency "$uri" "$rate" "$block")
  printf 'Hall at %s Hz, blocks of %s: ' "$rate" "$block"
  "$tool" check "$work/render.wav" "$work/lv2file.wav" "$latency" || status=1
done
exit $status
