#!/bin/sh
# Ardour 7 headless (ardour7-lua, the "None (Dummy)" backend): a session
# with the LV2 plug-in on a track, preset "Hall" recalled, saved, reopened
# and exported by ardour7-export (which restores the plug-in's state); the
# export equals `olvenna render` of the same impulse through "Hall".
#   ardour_test.sh OLVENNA AUDIO_TOOL RENDER_COMPARE LV2_DIR
set -eu
olvenna=$1 tool=$2 impulse=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/olvenna-ardour.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Ardour's configuration, caches and scripts in the run's own folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export LV2_PATH="$(cd "$4" && pwd):/usr/lib/lv2"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/ardour7/scripts"
# The impulse comes from a Lua DSP processor ahead of the plug-in: Ardour's
# Lua has no call that imports a file into a session.
cp "$here/ardour/olvenna_test_impulse.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
uri=https://tarnwick.example.org/lv2/olvenna/stereo

ardour7-lua "$here/ardour/make_session.lua" "$work/session" "$uri" Hall >"$work/log" 2>&1 ||
  { cat "$work/log"; exit 1; }
# The range to export, 4 s (superclock ticks of 1/282240000 s): Lua offers
# no call for the session range of a session without regions.
sed -i 's#<Locations/>#<Locations><Location id="1" name="session" start="a0" end="a1128960000" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/></Locations>#' \
  "$work/session/olvenna.ardour"
grep -q IsSessionRange "$work/session/olvenna.ardour" || { echo "no session range in the saved session"; exit 1; }
ardour7-export -b float -o "$work/export.wav" "$work/session" olvenna >"$work/log" 2>&1 ||
  { cat "$work/log"; exit 1; }

"$impulse" impulse "$work/impulse.wav" 48000 4
"$olvenna" render "$work/impulse.wav" "$work/render.wav" --preset Hall >/dev/null
# Ardour compensates the plug-in's latency for what it plays from disk, not
# for a generator inside the track: the export is aligned at the response's
# first sample.
offset=$(( $("$tool" onset "$work/export.wav") - $("$tool" onset "$work/render.wav") ))
printf 'Hall in Ardour, saved, reopened and exported: '
"$tool" check "$work/render.wav" "$work/export.wav" "$offset"
