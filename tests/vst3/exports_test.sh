#!/bin/sh
# The VST3 module exports its entry points and nothing else: every other
# symbol could clash with the host's or another plug-in's.
set -e
got=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
want="ExitDll GetPluginFactory InitDll ModuleEntry ModuleExit "
if [ "$got" != "$want" ]; then
  echo "exported: $got"
  echo "expected: $want"
  exit 1
fi
