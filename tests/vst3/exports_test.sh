#!/bin/sh
# The VST3 module exports its entry points and nothing else: every other
# symbol could clash with the host's or another plug-in's. And it needs no
# FFTW on the user's machine: FFTW is linked in.
set -e
status=0
got=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
want="ExitDll GetPluginFactory InitDll ModuleEntry ModuleExit "
if [ "$got" != "$want" ]; then
  echo "exported: $got"
  echo "expected: $want"
  status=1
fi
needed=$(readelf -d "$1" | awk '/\(NEEDED\)/{gsub(/[][]/, "", $NF); print $NF}')
for lib in $needed; do
  case $lib in
    *fftw*) echo "needs $lib, which a user's machine may lack: link FFTW statically"; status=1 ;;
  esac
done
[ -n "$needed" ] || { echo "no NEEDED entries read from $1"; status=1; }
exit $status
