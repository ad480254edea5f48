#!/bin/sh
# The bundle's Contents/Resources, made at build time from the built
# module: the editor of each audio class drawn by `olvenna snapshot` (its
# default state, at content scales 1 and 2) into Snapshots/, then
# moduleinfo.json from the module's factory, listing them.
#   bundle_resources.sh MODULEINFO_TOOL MODULE OLVENNA RESOURCES_DIR
set -e
tool=$1 module=$2 olvenna=$3 resources=$4
rm -rf "$resources"
mkdir -p "$resources/Snapshots"
for cid in $("$tool" --class-ids "$module"); do
  "$olvenna" snapshot --out "$resources/Snapshots/${cid}_snapshot.png" >/dev/null
  "$olvenna" snapshot --scale 2 --out "$resources/Snapshots/${cid}_snapshot_2.0x.png" >/dev/null
done
"$tool" "$module" "$resources"
