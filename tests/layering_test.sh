#!/bin/sh
# The layers' arrows point one way: a file may include only the folders its
# layer may use, and only platform folders name a platform's libraries.
# Platform folders stay apart too: shared code includes none of them (it
# reaches them through its seams), and a platform folder includes only its
# own system's (x11/ may use linux/, never win32/) and no other library's
# (x11/ not cairo/, win32/ not gdiplus/): a window and a
# drawing back end meet only through the shared layer.
#   layering_test.sh SOURCE_DIR
# Each rule: a folder (its files, subfolders included, unless a more
# specific rule names them), then the project folders it may include.
set -u
cd "$1" || exit 2
rules='
engine             engine
synth              engine synth
framework          engine framework
framework/vst3     engine framework graphics pluginterfaces
framework/lv2      engine framework graphics
graphics           graphics
plugin             engine synth framework plugin
editor             engine synth framework graphics plugin editor
vst3               engine synth framework graphics plugin editor vst3 pluginterfaces
lv2                engine synth framework graphics plugin editor lv2
'
# Headers of a platform's libraries, and the folders that may use them.
platform_headers='windows\.h|windowsx\.h|gdiplus\.h|shellapi\.h|shlwapi\.h|X11/|cairo|ft2build|fftw3\.h|dlfcn\.h|unistd\.h|spawn\.h|sys/'
platform_folders='/(linux|win|x11|cairo|win32|gdiplus|fftw)/'

# Platform folders by system: each system's own folder (linux, win) and the
# libraries' folders. FFTW's folder belongs to no one system.
system_of() {
  case "$1" in
    linux|x11|cairo) echo linux ;;
    win|win32|gdiplus) echo win ;;
  esac
}
# The innermost platform folder of a path, empty outside them.
platform_of() {
  echo "${1%/*}" | tr '/' '\n' | grep -xE 'linux|win|x11|cairo|win32|gdiplus|fftw' | tail -n 1
}

status=0
rule_for() {
  best="" allowed=""
  echo "$rules" | while read -r folder uses; do
    [ -z "$folder" ] && continue
    case "$1" in "$folder"/*) echo "${#folder} $folder $uses" ;; esac
  done | sort -n | tail -n 1
}
for file in $(find engine synth framework graphics plugin editor vst3 lv2 -name '*.cpp' -o -name '*.h' | sort); do
  rule=$(rule_for "$file")
  uses=$(echo "$rule" | cut -d' ' -f3-)
  for included in $(sed -n 's/^#include "\([a-z0-9_]*\)\/.*/\1/p' "$file" | sort -u); do
    case " $uses " in
      *" $included "*) ;;
      *) echo "$file includes $included/, which its layer may not use"; status=1 ;;
    esac
  done
  mine=$(platform_of "$file")
  for included in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file" | grep -E "$platform_folders"); do
    theirs=$(platform_of "$included")
    [ "$theirs" = "$mine" ] && continue
    if [ -z "$mine" ]; then
      why="shared code reaches platform folders only through their seams"
    elif [ -n "$(system_of "$mine")" ] && [ -n "$(system_of "$theirs")" ] &&
         [ "$(system_of "$mine")" != "$(system_of "$theirs")" ]; then
      why="$theirs/ is another system's than $mine/"
    elif [ "$mine" != linux ] && [ "$mine" != win ] && [ "$theirs" != linux ] && [ "$theirs" != win ]; then
      why="$mine/ and $theirs/ are libraries of their own, meeting only through the shared layer"
    else
      continue
    fi
    echo "$file includes $included: $why"; status=1
  done
  if [ -z "$mine" ]; then
    bad=$(grep -nE "^#include <($platform_headers)" "$file" | head -n 1)
    [ -n "$bad" ] && { echo "$file:$bad: a platform's header outside a platform folder"; status=1; }
  fi
done
exit $status
