#!/bin/bash
# The olvenna command line as users run it: results on good input, and on bad
# input one error line, a non-zero exit and no output file.
OLVENNA=${1:?usage: cli_test.sh path/to/olvenna}
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
pass=0
fail=0
ok() { pass=$((pass + 1)); }
bad() { fail=$((fail + 1)); echo "FAIL: $*"; }

le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
# mkwav FILE RATE CHANNELS FRAMES: 16-bit PCM, a click then silence.
mkwav() {
  local bytes=$(($3 * $4 * 2))
  {
    printf RIFF; le32 $((36 + bytes)); printf WAVEfmt; printf ' '; le32 16; le16 1; le16 "$3"
    le32 "$2"; le32 $(($2 * $3 * 2)); le16 $(($3 * 2)); le16 16; printf data; le32 "$bytes"
    printf '\x00\x40'; head -c $((bytes - 2)) /dev/zero
  } >"$1"
}

# expect_error NAME OUTFILE CMD...: non-zero exit, exactly one stderr line, no OUTFILE.
expect_error() {
  local name=$1 out=$2
  shift 2
  "$@" >"$T/stdout" 2>"$T/stderr"
  local rc=$?
  local lines=$(wc -l <"$T/stderr")
  if [ $rc -ne 0 ] && [ "$lines" -eq 1 ] && [ ! -e "$out" ] && ! ls "$T"/*.tmp-* >/dev/null 2>&1; then
    ok
  else
    bad "$name: rc=$rc stderr lines=$lines output exists=$([ -e "$out" ] && echo yes || echo no)"
    cat "$T/stderr"
  fi
}

mkwav "$T/ir.wav" 48000 1 2000
mkwav "$T/in.wav" 48000 2 5000
mkwav "$T/in44.wav" 44100 1 5000
mkwav "$T/in3.wav" 48000 3 100
echo "not audio" >"$T/text.wav"

# convolve
if "$OLVENNA" convolve "$T/ir.wav" "$T/in.wav" "$T/out.wav" >/dev/null && [ -s "$T/out.wav" ]; then ok; else bad "convolve good input"; fi
rm -f "$T/out.wav"
expect_error "missing IR" "$T/out.wav" "$OLVENNA" convolve "$T/nope.wav" "$T/in.wav" "$T/out.wav"
expect_error "not audio" "$T/out.wav" "$OLVENNA" convolve "$T/ir.wav" "$T/text.wav" "$T/out.wav"
expect_error "rate mismatch" "$T/out.wav" "$OLVENNA" convolve "$T/ir.wav" "$T/in44.wav" "$T/out.wav"
expect_error "three channels" "$T/out.wav" "$OLVENNA" convolve "$T/ir.wav" "$T/in3.wav" "$T/out.wav"
expect_error "unwritable output" "$T/no/dir/out.wav" "$OLVENNA" convolve "$T/ir.wav" "$T/in.wav" "$T/no/dir/out.wav"
expect_error "missing argument" "$T/out.wav" "$OLVENNA" convolve "$T/ir.wav" "$T/in.wav"
expect_error "bad block" "$T/out.wav" "$OLVENNA" convolve "$T/ir.wav" "$T/in.wav" "$T/out.wav" --block x

# The parts in the files beside this one. A part that does not parse would
# run only up to its error and drop the rest of its checks unnoticed, so it
# fails the run, as does a part that makes no check at all.
for f in "$(dirname "$0")"/cli_*.inc.sh; do
  part=$(basename "$f")
  if ! bash -n "$f"; then bad "$part does not parse"; continue; fi
  checks=$((pass + fail))
  . "$f"
  [ $((pass + fail)) -gt $checks ] || bad "$part made no check"
done

echo "$pass passed, $fail failed"
[ $fail -eq 0 ]
