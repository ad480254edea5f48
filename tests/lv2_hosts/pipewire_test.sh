#!/bin/sh
# PipeWire 0.3.65's filter-chain with the LV2 plug-in, configured by the
# example of lv2/pipewire (README): a private daemon with a null sink, an
# impulse played into the effect's sink with pw-cat and recorded from the
# null sink's monitor with pw-record; the recording equals `olvenna render`
# of the same impulse with the example's control values. With no session
# manager, the test configures the streams' ports and links them itself,
# as WirePlumber would. PipeWire runs in real time: about 6 s (CTest runs
# it alone, since a real-time graph competing with the other tests for the
# cores drops cycles).
#   pipewire_test.sh OLVENNA AUDIO_TOOL RENDER_COMPARE LV2_DIR SOURCE_DIR
set -eu
olvenna=$1 tool=$2 impulse=$3 src=$5
here=$(cd "$(dirname "$0")" && pwd)
# In memory where the machine has it: the recorder writes from the graph's
# own cycle, and a write stalled by other work on the disk is a dropout.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
work=$(mktemp -d "$shm/olvenna-pipewire.XXXXXX")
daemon="" recorder="" player=""
cleanup() {
  for pid in $player $recorder $daemon; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export LV2_PATH="$(cd "$4" && pwd)"
export XDG_RUNTIME_DIR="$work/run" PIPEWIRE_RUNTIME_DIR="$work/run" PIPEWIRE_REMOTE=olvenna-test
mkdir -p "$work/run" "$work/config/daemon.conf.d"
cp "$here/pipewire/daemon.conf" "$work/config/daemon.conf"
cp "$src/lv2/pipewire/olvenna-reverb.conf" "$work/config/daemon.conf.d/"

# The daemon's configuration only: the clients keep Debian's.
PIPEWIRE_CONFIG_DIR="$work/config" pipewire -c daemon.conf >"$work/daemon.log" 2>&1 &
daemon=$!

# Waits up to 10 s for a command to succeed.
await() {
  i=0
  until "$@" >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -lt 100 ] || { echo "timed out waiting for: $*"; cat "$work/daemon.log"; return 1; }
    sleep 0.1
  done
}
node_id() {
  timeout 5 pw-cli ls Node | awk -v name="\"$1\"" '$1 == "id" { id = $2 } $1 == "node.name" && $3 == name { sub(",", "", id); print id }'
}
has_port() { timeout 5 pw-link -io | grep -qx "$1"; }
# What a session manager does for a stream: its ports, in the graph's format.
configure() {
  id=$(node_id "$1")
  [ -n "$id" ] || return 1
  timeout 5 pw-cli set-param "$id" PortConfig "{ \"direction\": \"$2\", \"mode\": \"dsp\", \"format\": {
    \"mediaType\": \"audio\", \"mediaSubtype\": \"raw\", \"format\": \"F32P\", \"rate\": 48000, \"channels\": 2,
    \"position\": [ \"FL\", \"FR\" ] } }" >/dev/null
}
link() { await pw-link "$1" "$2"; }

await sh -c "timeout 5 pw-cli ls Node | grep -q effect_output.olvenna" ||
  { echo "the filter-chain did not load the plug-in (LV2_PATH=$LV2_PATH)"; exit 1; }
configure effect_input.olvenna Input
configure effect_output.olvenna Output
await has_port effect_output.olvenna:output_FR
link effect_output.olvenna:output_FL olvenna_null:playback_FL
link effect_output.olvenna:output_FR olvenna_null:playback_FR

"$impulse" impulse "$work/impulse.wav" 48000 4
pw-record -P '{ node.name = olvenna_rec }' --format f32 --rate 48000 --channels 2 "$work/recording.wav" &
recorder=$!
await sh -c "timeout 5 pw-cli ls Node | grep -q olvenna_rec"
configure olvenna_rec Input
await has_port olvenna_rec:input_FR
link olvenna_null:monitor_FL olvenna_rec:input_FL
link olvenna_null:monitor_FR olvenna_rec:input_FR
pw-cat --playback -P '{ node.name = olvenna_play }' "$work/impulse.wav" &
player=$!
await sh -c "timeout 5 pw-cli ls Node | grep -q olvenna_play"
configure olvenna_play Output
await has_port olvenna_play:output_FR
link olvenna_play:output_FL effect_input.olvenna:playback_FL
link olvenna_play:output_FR effect_input.olvenna:playback_FR
wait "$player"
player=""
sleep 1
kill -INT "$recorder"
wait "$recorder" || true
recorder=""

"$olvenna" render "$work/impulse.wav" "$work/render.wav" --set "time stretch=2.5" --set "high decay=83" \
  --set "low decay=7" --set mix=0.3 >/dev/null
# The graph's own delays (streams, buffers) are PipeWire's: the recording
# is aligned at the response's first sample.
offset=$(( $("$tool" onset "$work/recording.wav") - $("$tool" onset "$work/render.wav") ))
printf 'the example filter-chain in PipeWire: '
MIN_SECONDS=3.5 "$tool" check "$work/render.wav" "$work/recording.wav" "$offset"
