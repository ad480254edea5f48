#!/bin/bash
# olvenna snapshot as users run it: a 960 x 600 PNG for good arguments; for
# bad ones one error line, a non-zero exit and no file.
OLVENNA=${1:?usage: snapshot_cli_test.sh path/to/olvenna}
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail=0
bad() { fail=$((fail + 1)); echo "FAIL: $*"; }

# png_size FILE: "WIDTH HEIGHT" from the PNG header.
png_size() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "not a PNG"; return; }
  local h=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ')
  set -- $h
  echo "$(( ($1 << 24) + ($2 << 16) + ($3 << 8) + $4 )) $(( ($5 << 24) + ($6 << 16) + ($7 << 8) + $8 ))"
}

"$OLVENNA" snapshot --out "$T/default.png" >"$T/msg" 2>&1 || bad "default snapshot failed: $(cat "$T/msg")"
[ "$(png_size "$T/default.png")" = "960 600" ] || bad "default snapshot is $(png_size "$T/default.png")"

# The mouse over a knob changes the picture; over an empty corner it does not.
"$OLVENNA" snapshot --hover 722,149 --out "$T/hover.png" >/dev/null || bad "hover snapshot failed"
"$OLVENNA" snapshot --hover 2,598 --out "$T/corner.png" >/dev/null || bad "corner snapshot failed"
cmp -s "$T/default.png" "$T/hover.png" && bad "hovering a knob changed nothing"
cmp -s "$T/default.png" "$T/corner.png" || bad "hovering an empty corner changed the picture"

# A stored state shows what its preset shows.
"$OLVENNA" state --preset Hall --out "$T/hall.state" >/dev/null || bad "state failed"
"$OLVENNA" snapshot --preset Hall --out "$T/hall.png" >/dev/null || bad "preset snapshot failed"
"$OLVENNA" snapshot --state "$T/hall.state" --out "$T/state.png" >/dev/null || bad "state snapshot failed"
cmp -s "$T/hall.png" "$T/state.png" || bad "state and preset pictures differ"
cmp -s "$T/hall.png" "$T/default.png" && bad "the Hall picture equals the default one"
"$OLVENNA" snapshot --rate 96000 --set 5=0.5 --out - >"$T/stdout.png" 2>/dev/null || bad "snapshot to stdout failed"
[ "$(png_size "$T/stdout.png")" = "960 600" ] || bad "snapshot on standard output is $(png_size "$T/stdout.png")"

# At a host's content scale the picture is that many times larger.
for case in "2 1920 1200" "1.5 1440 900"; do
  set -- $case
  "$OLVENNA" snapshot --preset Hall --scale $1 --out "$T/scaled.png" >/dev/null || bad "snapshot at scale $1 failed"
  [ "$(png_size "$T/scaled.png")" = "$2 $3" ] || bad "snapshot at scale $1 is $(png_size "$T/scaled.png")"
done

expect_error() {
  local name=$1
  shift
  "$OLVENNA" snapshot "$@" >"$T/out" 2>"$T/err"
  local rc=$? lines=$(wc -l <"$T/err")
  if [ $rc -eq 0 ] || [ "$lines" -ne 1 ] || [ -e "$T/x.png" ] || ls "$T"/*.tmp-* >/dev/null 2>&1; then
    bad "$name: rc=$rc, $lines error lines, file $([ -e "$T/x.png" ] && echo written || echo absent)"
    cat "$T/err"
  fi
  rm -f "$T/x.png"
}
expect_error "no output" --preset Hall
expect_error "unknown preset" --preset Nowhere --out "$T/x.png"
expect_error "bad set" --set 99=1 --out "$T/x.png"
expect_error "hover outside" --hover 960,10 --out "$T/x.png"
expect_error "hover text" --hover middle --out "$T/x.png"
expect_error "rate" --rate 100 --out "$T/x.png"
expect_error "scale too large" --scale 4 --out "$T/x.png"
expect_error "scale too small" --scale 0.5 --out "$T/x.png"
expect_error "scale text" --scale big --out "$T/x.png"
expect_error "missing state" --state "$T/none.state" --out "$T/x.png"
expect_error "unknown option" --zoom 2 --out "$T/x.png"
expect_error "folder as output" --out "$T"
expect_error "missing folder" --out "$T/no/such/x.png"

[ $fail -eq 0 ] && echo "snapshot command: all checks passed"
exit $((fail > 0))
