#!/bin/sh
# Our C++ sources are laid out as .clang-format says: names every file that
# clang-format would change and fails. To apply the layout to a file:
# clang-format -i FILE.
#   format_check.sh SOURCE_DIR
set -u
cd "$1" || exit 2
if ! command -v clang-format >/dev/null 2>&1; then
  echo "format_check.sh: clang-format is not installed (scripts/install-deps installs it)" >&2
  exit 2
fi
differ=$(find engine synth framework graphics plugin editor vst3 lv2 tools bench tests resources \
           -name '*.cpp' -o -name '*.h' | sort |
         while read -r file; do
           clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || echo "$file"
         done)
[ -z "$differ" ] && exit 0
echo "laid out otherwise than .clang-format says (clang-format -i FILE mends it):"
echo "$differ" | sed 's/^/  /'
exit 1
