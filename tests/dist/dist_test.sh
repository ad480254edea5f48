#!/bin/sh
# The release packages as users get them (make dist), and make install:
# - each archive holds exactly what it should, its moduleinfo.json being
#   the built bundle's (test_vst3_host checks that against the factory);
# - the Linux modules and the command need only libraries every desktop
#   has, and no glibc newer than README.md and INSTALL.txt state; the
#   Windows DLL only Windows' own DLLs;
# - the .deb's control fields, checksums, man page and dependencies (all
#   met on this Debian), and its installation into a root of its own and
#   removal from it leave nothing behind; there hosts' scanners find it;
# - packing again, later and with another umask, gives the same bytes;
# - make install lays the files out per user and under PREFIX and DESTDIR,
#   and make uninstall removes all of it.
#   dist_test.sh BUILD WIN_BUILD DIST
set -u
build=$(cd "$1" && pwd) win=$(cd "$2" && pwd) dist=$(cd "$3" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "dist_test: $*"; status=1; }

version=$("$build/olvenna" --version | awk '{print $2}')
tarball=$dist/Olvenna-$version-linux-x86_64.tar.gz
zipfile=$dist/Olvenna-$version-windows-x64.zip
deb=$dist/olvenna_${version}_amd64.deb
for f in "$tarball" "$zipfile" "$deb"; do [ -f "$f" ] || { echo "dist_test: $f missing (make dist)"; exit 1; }; done
cid=$(jq -r '.Classes[0].CID' "$build/Olvenna.vst3/Contents/Resources/moduleinfo.json")
# The LV2 bundle belongs in the packages wherever the tree has one.
has_lv2=; [ -d "$root/lv2" ] && has_lv2=1
[ -z "$has_lv2" ] || [ -d "$build/lv2/Olvenna.lv2" ] || { echo "dist_test: no $build/lv2/Olvenna.lv2 (make build)"; exit 1; }

# The files of a bundle as built, below a prefix.
bundle_files() {  # bundle_files BUNDLE PREFIX
  (cd "$(dirname "$1")" && find "$(basename "$1")" -type f | sed "s|^|$2|")
}
# Expected and found lists compared, with what differs.
same_list() {  # same_list WHAT EXPECTED_FILE FOUND_FILE
  sort -o "$2" "$2"; sort -o "$3" "$3"
  if ! cmp -s "$2" "$3"; then fail "$1 holds other files than it should:"; diff "$2" "$3" | sed 's/^/  /'; fi
}

# ---- contents
top=Olvenna-$version-linux-x86_64
{ bundle_files "$build/Olvenna.vst3" "$top/"
  [ -n "$has_lv2" ] && bundle_files "$build/lv2/Olvenna.lv2" "$top/"
  printf '%s\n' "$top/olvenna" "$top/README.md" "$top/LICENSE" "$top/INSTALL.txt"; } >"$work/want"
tar -tzf "$tarball" | grep -v '/$' >"$work/got"
same_list "$(basename "$tarball")" "$work/want" "$work/got"
mkdir "$work/tar" && tar -xzf "$tarball" -C "$work/tar"
linux=$work/tar/$top

{ printf '%s\n' Olvenna.vst3/Contents/x86_64-win/Olvenna.vst3 README.md LICENSE.txt
  (cd "$build/Olvenna.vst3/Contents" && find Resources -type f | sed 's|^|Olvenna.vst3/Contents/|'); } >"$work/want"
unzip -Z1 "$zipfile" | grep -v '/$' >"$work/got"
same_list "$(basename "$zipfile")" "$work/want" "$work/got"
mkdir "$work/zip" && unzip -q "$zipfile" -d "$work/zip"

{ bundle_files "$build/Olvenna.vst3" ./usr/lib/vst3/
  [ -n "$has_lv2" ] && bundle_files "$build/lv2/Olvenna.lv2" ./usr/lib/lv2/
  printf '%s\n' ./usr/bin/olvenna ./usr/share/man/man1/olvenna.1.gz ./usr/share/doc/olvenna/copyright; } >"$work/want"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' >"$work/got"
same_list "$(basename "$deb")" "$work/want" "$work/got"
mkdir "$work/deb" && dpkg-deb -x "$deb" "$work/deb"

for info in "$linux/Olvenna.vst3" "$work/zip/Olvenna.vst3" "$work/deb/usr/lib/vst3/Olvenna.vst3"; do
  cmp -s "$info/Contents/Resources/moduleinfo.json" "$build/Olvenna.vst3/Contents/Resources/moduleinfo.json" ||
    fail "$info: moduleinfo.json is not the built bundle's"
  for png in "${cid}_snapshot.png" "${cid}_snapshot_2.0x.png"; do
    cmp -s "$info/Contents/Resources/Snapshots/$png" "$build/Olvenna.vst3/Contents/Resources/Snapshots/$png" ||
      fail "$info: snapshot $png is not the built bundle's"
  done
done
[ -x "$linux/olvenna" ] && [ -x "$work/deb/usr/bin/olvenna" ] || fail "the packaged olvenna is not executable"

# ---- what the binaries need
glibc_readme=$(sed -n 's/.*needs glibc \([0-9.]*\) or newer.*/\1/p' "$root/README.md" | head -n 1)
glibc_install=$(sed -n 's/.*needs glibc \([0-9.]*\) or newer.*/\1/p' "$root/packaging/INSTALL.txt" | head -n 1)
[ -n "$glibc_readme" ] && [ "$glibc_readme" = "$glibc_install" ] ||
  fail "README.md (glibc '$glibc_readme') and INSTALL.txt (glibc '$glibc_install') must state the same oldest glibc"
desktop="libc.so.6 libm.so.6 ld-linux-x86-64.so.2 libX11.so.6 libxcb.so.1 libXext.so.6 libcairo.so.2 libfreetype.so.6 libfontconfig.so.1"
check_elf() {  # check_elf FILE ALLOWED...
  file=$1; shift
  for lib in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    case " $* " in *" $lib "*) ;; *) fail "$(basename "$file") needs $lib, which not every desktop has" ;; esac
  done
  newest=$(objdump -T "$file" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1)
  if [ -n "$glibc_readme" ] && [ "$(printf '%s\n%s\n' "$newest" "$glibc_readme" | sort -V | tail -n 1)" != "$glibc_readme" ]; then
    fail "$(basename "$file") needs glibc $newest, newer than the $glibc_readme README.md states"
  fi
}
for tree in "$linux" "$work/deb/usr/lib"; do
  for module in $(find "$tree" -name '*.so'); do check_elf "$module" $desktop; done
done
check_elf "$linux/olvenna" $desktop libsndfile.so.1
"$root/tests/win/exports_test.sh" "$work/zip/Olvenna.vst3/Contents/x86_64-win/Olvenna.vst3" || fail "the zip's DLL"

# ---- the .deb
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = olvenna ] && [ "$(field Version)" = "$version" ] && [ "$(field Architecture)" = amd64 ] ||
  fail "control: Package, Version or Architecture wrong: $(field Package) $(field Version) $(field Architecture)"
for f in Maintainer Installed-Size Description Homepage; do [ -n "$(field $f)" ] || fail "control: no $f"; done
depends=$(field Depends)
case "$depends" in *"libc6 (>="*) ;; *) fail "Depends names no libc6 version: $depends" ;; esac
case "$depends" in *libstdc++*|*libgcc*|*fftw*) fail "Depends names a library that is linked in: $depends" ;; esac
# Every dependency is met here (dpkg-query and version comparison only,
# so that no package lock is taken).
echo "$depends" | tr ',' '\n' | sed 's/^ *//' | while read -r dep; do
  pkg=${dep%% *} have=$(dpkg-query -W -f='${Version}' "${dep%% *}" 2>/dev/null)
  op=$(echo "$dep" | sed -n 's/.*(\([<>=]*\) \(.*\))/\1/p') want=$(echo "$dep" | sed -n 's/.*([<>=]* \(.*\))/\1/p')
  if [ -z "$have" ]; then echo "unmet: $dep"; elif [ -n "$op" ]; then
    dpkg --compare-versions "$have" "$(echo "$op" | sed 's/>=/ge/; s/<=/le/; s/>>/gt/; s/<</lt/; s/^=$/eq/')" "$want" ||
      echo "unmet: $dep (have $have)"
  fi
done >"$work/unmet"
[ -s "$work/unmet" ] && fail "$(cat "$work/unmet")"
dpkg-deb --ctrl-tarfile "$deb" | tar -xf - -C "$work" ./md5sums
(cd "$work/deb" && md5sum --quiet -c "$work/md5sums") || fail "md5sums do not match the files"
man=$work/deb/usr/share/man/man1/olvenna.1.gz
man --warnings -l "$man" 2>"$work/man.err" >"$work/man.txt" || fail "man cannot show olvenna.1"
[ -s "$work/man.err" ] && fail "olvenna.1: $(cat "$work/man.err")"
for command in $("$build/olvenna" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p'); do
  grep -q "Usage: olvenna $command" "$work/man.txt" || fail "olvenna.1 does not describe 'olvenna $command'"
done

# Installed into a root of its own (dpkg --root, dependencies taken as met:
# they were checked above) and removed again.
droot=$work/root
mkdir -p "$droot/var/lib/dpkg/info" "$droot/var/lib/dpkg/updates"
: >"$droot/var/lib/dpkg/status"
if dpkg --root="$droot" --force-depends -i "$deb" >"$work/dpkg.log" 2>&1; then
  dpkg --root="$droot" -V olvenna || fail "dpkg -V finds the installed files changed"
  if [ -n "$has_lv2" ]; then
    uris=$(LV2_PATH=$droot/usr/lib/lv2 lv2ls)
    [ -n "$uris" ] || fail "lv2ls finds no plug-in in the installed /usr/lib/lv2"
    for uri in $uris; do
      LV2_PATH=$droot/usr/lib/lv2 lv2info "$uri" >/dev/null 2>&1 || fail "lv2info cannot read $uri from the installed bundle"
    done
  fi
  scanner=/usr/lib/ardour7/ardour-vst3-scanner
  if [ -x "$scanner" ]; then
    HOME=$work/home LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f -v "$droot/usr/lib/vst3/Olvenna.vst3" \
      >"$work/scan.log" 2>&1 && grep -q "Found Plugin: Olvenna" "$work/scan.log" ||
      fail "Ardour's VST3 scanner does not find the installed bundle: $(tail -n 5 "$work/scan.log")"
  fi
  dpkg --root="$droot" -r olvenna >>"$work/dpkg.log" 2>&1 || fail "dpkg -r: $(cat "$work/dpkg.log")"
  left=$(cd "$droot" && find . -mindepth 1 -path ./var -prune -o -print)
  [ -z "$left" ] || fail "dpkg -r left behind: $left"
else
  fail "dpkg -i into a root of its own: $(cat "$work/dpkg.log")"
fi

# ---- reproducible
mkdir "$work/again"
(umask 077 && "$root/packaging/make-dist" "$build" "$win" "$work/again" >/dev/null) ||
  fail "make-dist again"
for f in "$tarball" "$zipfile" "$deb"; do
  cmp -s "$f" "$work/again/$(basename "$f")" || fail "$(basename "$f") differs when packed again"
done

# ---- make install
inst=$work/install
mkdir -p "$inst/home"
check_installed() {  # check_installed WHAT VST3_DIR LV2_DIR BIN_DIR
  diff -r "$build/Olvenna.vst3" "$2/Olvenna.vst3" >/dev/null || fail "$1: $2/Olvenna.vst3 is not the built bundle"
  if [ -n "$has_lv2" ]; then diff -r "$build/lv2/Olvenna.lv2" "$3/Olvenna.lv2" >/dev/null || fail "$1: no $3/Olvenna.lv2"; fi
  [ -x "$4/olvenna" ] && cmp -s "$4/olvenna" "$build/olvenna" || fail "$1: no $4/olvenna"
}
make_install() { make -s -C "$root" BUILD="$build" "$@" >"$work/make.log" 2>&1 || fail "make $*: $(cat "$work/make.log")"; }
HOME=$inst/home make_install install
check_installed "make install" "$inst/home/.vst3" "$inst/home/.lv2" "$inst/home/.local/bin"
HOME=$inst/home make_install uninstall
left=$(cd "$inst/home" && find . -mindepth 1)
[ -z "$left" ] || fail "make uninstall left behind in the home folder: $left"
make_install install PREFIX=/usr/local DESTDIR="$inst/stage"
check_installed "make install PREFIX DESTDIR" "$inst/stage/usr/local/lib/vst3" "$inst/stage/usr/local/lib/lv2" \
  "$inst/stage/usr/local/bin"
make_install uninstall PREFIX=/usr/local DESTDIR="$inst/stage"
left=$(cd "$inst/stage" && find . -mindepth 1)
[ -z "$left" ] || fail "make uninstall PREFIX DESTDIR left behind: $left"

[ $status -eq 0 ] && echo "dist_test: the packages and make install are as stated"
exit $status
