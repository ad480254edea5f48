#!/bin/sh
# The Windows module exports its three entry points and nothing else, and
# imports only Windows' own DLLs: no C++ runtime or thread library to ship.
#   exports_test.sh Olvenna.vst3 [OBJDUMP]
set -e
objdump=${2:-x86_64-w64-mingw32-objdump}
dump=$("$objdump" -p "$1")
got=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^\t\[ *[0-9]+\]/{print $NF}' | sort | tr '\n' ' ')
want="ExitDll GetPluginFactory InitDll "
status=0
if [ "$got" != "$want" ]; then
  echo "exported: $got"
  echo "expected: $want"
  status=1
fi
# Windows' own libraries; the C runtime msvcrt.dll ships with every Windows.
allowed="kernel32.dll user32.dll gdi32.dll gdiplus.dll shell32.dll shlwapi.dll ole32.dll oleaut32.dll
advapi32.dll comctl32.dll msvcrt.dll msimg32.dll"
for dll in $(printf '%s\n' "$dump" | awk '/DLL Name:/{print tolower($3)}'); do
  case " $(echo $allowed) " in
    *" $dll "*) ;;
    *) echo "imports $dll, which Windows does not provide"; status=1 ;;
  esac
done
exit $status
