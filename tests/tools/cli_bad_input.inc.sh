# Bad input, one row per behaviour (sourced by cli_test.sh): the exit code,
# the message on standard error (a refusal's one line, or one of the
# warnings of a command that goes on), and the output written (exit 0) or
# absent (refused); no row changes a byte of any input.
B=$T/bad
mkdir -p "$B"

# mkfwav FILE CHANNELS FRAMES: a 48 kHz float WAV of silence.
mkfwav() {
  local bytes=$(($2 * $3 * 4))
  {
    printf RIFF; le32 $((36 + bytes)); printf WAVEfmt; printf ' '; le32 16; le16 3; le16 "$2"
    le32 48000; le32 $((48000 * $2 * 4)); le16 $(($2 * 4)); le16 32; printf data; le32 "$bytes"
    head -c "$bytes" /dev/zero
  } >"$1"
}
# poke FILE INDEX BYTES: sets float sample INDEX (interleaved) of a file made by mkfwav.
poke() { printf "$3" | dd of="$1" bs=1 seek=$((44 + 4 * $2)) conv=notrunc 2>/dev/null; }
nan='\x00\x00\xc0\x7f' inf='\x00\x00\x80\x7f' huge='\xe6\xb1\x61\x7f'  # 3e38

mkfwav "$B/nan.wav" 2 5000
poke "$B/nan.wav" 2001 "$nan"  # frame 1000, channel 2
poke "$B/nan.wav" 4000 "$inf"
poke "$B/nan.wav" 6000 "$huge"
mkfwav "$B/ir-nan.wav" 1 1000
poke "$B/ir-nan.wav" 0 '\x00\x00\x00\x3f'
poke "$B/ir-nan.wav" 500 "$nan"
cp "$T/in.wav" "$B/dry.wav"
ln "$B/dry.wav" "$B/dry-hard.wav"
cp "$T/ir.wav" "$B/ir.wav"
ln -s ir.wav "$B/ir-link.wav"
head -c 1000 "$T/in.wav" >"$B/cut.wav"
"$OLVENNA" demo-signals "$T/demo-src" >/dev/null && "$OLVENNA" convolve "$T/ir.wav" "$T/demo-src/demo-dry.wav" "$T/long.flac" >/dev/null
head -c 20000 "$T/long.flac" >"$B/cut.flac"
to_full() { "$@" >/dev/full; }

(cd "$B" && md5sum * >"$T/inputs.md5")
# row NAME RC MESSAGE OUT CMD...: OUT "-" when no output is expected.
row() {
  local name=$1 rc=$2 message=$3 out=$4
  shift 4
  rm -f "$T/o".*
  "$@" >"$T/stdout" 2>"$T/stderr"
  local got=$?
  local lines=$(wc -l <"$T/stderr") warnings=$(grep -c "^olvenna: warning: " "$T/stderr")
  local wrote=no lines_ok=no
  [ "$out" != - ] && [ -s "$out" ] && wrote=yes
  if [ $rc -ne 0 ]; then [ "$lines" -eq 1 ] && lines_ok=yes; else [ "$warnings" -eq "$lines" ] && lines_ok=yes; fi
  if [ $got -eq $rc ] && [ $lines_ok = yes ] && grep -qF -- "$message" "$T/stderr" &&
    { [ "$out" = - ] || { [ $rc -eq 0 ] && [ $wrote = yes ]; } || { [ $rc -ne 0 ] && [ ! -e "$out" ]; }; } &&
    ! ls "$B"/*.tmp-* "$T"/*.tmp-* >/dev/null 2>&1 && (cd "$B" && md5sum --quiet -c "$T/inputs.md5" >/dev/null 2>&1)
  then ok; else
    bad "$name: rc=$got (want $rc) stderr lines=$lines output written=$wrote"
    cat "$T/stderr"
    (cd "$B" && md5sum --quiet -c "$T/inputs.md5")
  fi
}

row "non-finite and huge input samples" 0 "'$B/nan.wav' holds 2 samples that are not numbers or infinite (taken as silence) and 1 sample louder than +120 dBFS, a magnitude of 1e6 (limited to it); the first at 0.021 s (frame 1000) on channel 2" \
  "$T/o.wav" "$OLVENNA" render "$B/nan.wav" "$T/o.wav" --preset Hall
# No float word of the result is NaN or infinite (exponent all ones).
[ "$(od -An -v -tx4 "$T/o.wav" | tr -s ' ' '\n' | grep -c '^[7f]f[89a-f]')" -eq 0 ] && ok || bad "render of non-finite input: non-finite output"
# The MP3 encoder aborted the process on a NaN, and on samples beyond about 5e5.
if "$OLVENNA" render "$T/in.wav" "$T/probe.mp3" --tail 0 >/dev/null 2>&1; then
  row "bad samples to MP3" 0 "samples of '$T/o.mp3' were beyond full scale and clipped (MP3 holds no more)" \
    "$T/o.mp3" "$OLVENNA" render "$B/nan.wav" "$T/o.mp3" --preset Hall
fi
row "non-finite response" 1 "'$B/ir-nan.wav' holds 1 sample that is not a number or infinite; the first at 0.010 s (frame 500) on channel 1; a response must hold finite samples" \
  "$T/o.wav" "$OLVENNA" convolve "$B/ir-nan.wav" "$B/dry.wav" "$T/o.wav"
row "output is the input" 1 "cannot write '$B/dry.wav': it is the input '$B/dry.wav', which writing would destroy" \
  - "$OLVENNA" render "$B/dry.wav" "$B/dry.wav"
row "output is a hard link to the input" 1 "it is the input '$B/dry.wav' (the same file under another name)" \
  - "$OLVENNA" render "$B/dry.wav" "$B/dry-hard.wav" --tail 0
row "output is a symbolic link to the response" 1 "it is the input '$B/ir.wav' (the same file under another name)" \
  - "$OLVENNA" convolve "$B/ir.wav" "$B/dry.wav" "$B/ir-link.wav"
row "truncated file" 0 "'$B/cut.wav' is truncated: its header announces 5000 frames, the file holds 239; going on with what was read" \
  "$T/o.wav" "$OLVENNA" render "$B/cut.wav" "$T/o.wav" --tail 0
row "damaged file" 0 "'$B/cut.flac' is damaged: decoding stopped after" "$T/o.wav" "$OLVENNA" render "$B/cut.flac" "$T/o.wav" --tail 0
row "preset mistyped" 1 "no preset is named 'Cathedral-cosmc' (did you mean 'Cathedral-cosmic'?)" \
  "$T/o.state" "$OLVENNA" state --preset Cathedral-cosmc --out "$T/o.state"
row "preset prefix of several" 1 "'hall-l' could be any of the presets 'Hall-long-flutter' (4), 'Hall-large' (5)" \
  "$T/o.state" "$OLVENNA" state --preset hall-l --out "$T/o.state"
row "empty preset" 1 "--preset needs a preset's name or index" "$T/o.state" "$OLVENNA" state --preset "" --out "$T/o.state"
row "conflicting presets" 1 "--preset is given twice, as 'Hall' and 'Echo'; give one preset" \
  "$T/o.state" "$OLVENNA" state --preset Hall --preset Echo --out "$T/o.state"
row "integer parameter, fraction" 1 "parameter 12 (Size 0) takes a whole number from 3 to 15 in steps of 1, got '7.9'" \
  "$T/o.state" "$OLVENNA" state --set "size 0=7.9" --out "$T/o.state"
row "switch parameter, fraction" 1 "parameter 11 (Dimension 0) takes a whole number from 0 to 1 in steps of 1 (0 off, 1 on), got '0.4'" \
  "$T/o.state" "$OLVENNA" state --set "dimension 0=0.4" --out "$T/o.state"
row "list to a full disk" 1 "cannot write standard output: No space left on device" - to_full "$OLVENNA" presets
row "help to a full disk" 1 "cannot write standard output: No space left on device" - to_full "$OLVENNA" render --help
row "-v" 2 "unknown option '-v' (did you mean '--version'?)" - "$OLVENNA" -v
row "after --, a name" 2 "render: unexpected argument '-x'" - "$OLVENNA" render --tail 0 -- "$B/dry.wav" "$T/o.wav" -x

# What the rows above refuse works when it is right.
"$OLVENNA" state --preset hall --out "$T/hall-lower.state" >/dev/null && "$OLVENNA" state --preset 3 --out "$T/hall-3.state" >/dev/null &&
  "$OLVENNA" state --preset cathedral-cos --preset 18 --set "size 0=7.0" --out "$T/cc.state" >/dev/null &&
  "$OLVENNA" state --preset Cathedral-cosmic --set 12=7 --out "$T/cc-index.state" >/dev/null &&
  cmp -s "$T/hall-lower.state" "$T/hall-3.state" && cmp -s "$T/cc.state" "$T/cc-index.state" && ok || bad "presets by name in any case and by a unique start"
# ir takes --state like render; convolve reads the raw floats ir writes.
"$OLVENNA" ir --state "$T/hall-3.state" --rate 8000 --out "$T/by-state.f32" >/dev/null &&
  "$OLVENNA" ir --preset Hall --rate 8000 --out "$T/by-preset.f32" >"$T/ir.out" &&
  cmp -s "$T/by-state.f32" "$T/by-preset.f32" && [ "$(wc -l <"$T/ir.out")" -eq 1 ] && grep -q "^wrote " "$T/ir.out" && ok || bad "ir --state, or ir not quiet"
mkwav "$B/dry8k.wav" 8000 1 3000
"$OLVENNA" ir --preset Hall --rate 8000 --format wav --out "$T/by-preset.wav" >/dev/null &&
  "$OLVENNA" convolve "$T/by-preset.f32" "$B/dry8k.wav" "$T/c-raw.wav" >/dev/null &&
  "$OLVENNA" convolve "$T/by-preset.wav" "$B/dry8k.wav" "$T/c-wav.wav" >/dev/null &&
  cmp -s "$T/c-raw.wav" "$T/c-wav.wav" && ok || bad "convolve of a raw .f32 response"
"$OLVENNA" demo-signals "$T/made/here" >/dev/null && [ -s "$T/made/here/demo-ir.wav" ] && ok || bad "demo-signals makes its folder"
