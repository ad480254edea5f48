# Output formats chosen by the name's ending or --format, the sample width by
# --bits (sourced by cli_test.sh). The audio itself is compared in
# output_format_test.cpp.

# magic FILE: the first four bytes.
magic() { head -c 4 "$1" | od -An -c | tr -d ' \n'; }
# wav_bits FILE: bits per sample from a WAV header.
wav_bits() { od -An -tu2 -j34 -N2 "$1" | tr -d ' '; }

for case in "flac fLaC" "ogg OggS" "aif FORM" "aiff FORM" "caf caff" "w64 riff"; do
  set -- $case
  if "$OLVENNA" render "$T/in.wav" "$T/f.$1" --tail 0.1 >/dev/null && [ "$(magic "$T/f.$1")" = "$2" ]; then ok; else bad "render to .$1: $(magic "$T/f.$1")"; fi
done
# Opus takes 48 kHz (among a few rates); MP3 where libsndfile writes it.
if "$OLVENNA" render "$T/in.wav" "$T/f.opus" --tail 0.1 >/dev/null && [ "$(magic "$T/f.opus")" = OggS ]; then ok; else bad "render to .opus"; fi
if "$OLVENNA" render "$T/in.wav" "$T/f.mp3" --tail 0.1 >/dev/null 2>"$T/mp3.err"; then
  case "$(head -c 3 "$T/f.mp3" | od -An -tx1 | tr -d ' \n')" in 494433 | fff*) ok ;; *) bad "render to .mp3: not MP3" ;; esac
else
  grep -q "cannot write MP3" "$T/mp3.err" && [ ! -e "$T/f.mp3" ] && ok || bad "render to .mp3: $(cat "$T/mp3.err")"
fi
# Upper-case endings count.
"$OLVENNA" convolve "$T/ir.wav" "$T/in.wav" "$T/F.FLAC" >/dev/null && [ "$(magic "$T/F.FLAC")" = fLaC ] && ok || bad "convolve to .FLAC"
# No ending: --format says it, on standard output too; WAV when it does not.
"$OLVENNA" render "$T/in.wav" - --tail 0.1 --format flac 2>/dev/null >"$T/stdout.flac"
[ "$(magic "$T/stdout.flac")" = fLaC ] && ok || bad "render --format flac to standard output"
"$OLVENNA" ir --rate 8000 --format ogg --out - 2>/dev/null >"$T/stdout.ogg"
[ "$(magic "$T/stdout.ogg")" = OggS ] && ok || bad "ir --format ogg to standard output"
"$OLVENNA" render "$T/in.wav" "$T/noending" --tail 0.1 >/dev/null && [ "$(magic "$T/noending")" = RIFF ] && ok || bad "render with no ending"

# --bits: the width in the file; 32f by default for WAV.
for case in "16 16" "24 24" "32 32" "32f 32"; do
  set -- $case
  "$OLVENNA" render "$T/in.wav" "$T/b$1.wav" --tail 0.1 --bits $1 >/dev/null && [ "$(wav_bits "$T/b$1.wav")" = $2 ] && ok ||
    bad "render --bits $1: $(wav_bits "$T/b$1.wav") bits"
done
cmp -s "$T/b32f.wav" "$T/noending" && ok || bad "render: WAV is 32-bit float by default"
# Dither has a fixed seed: equal input, equal file.
"$OLVENNA" render "$T/in.wav" "$T/b16again.wav" --tail 0.1 --bits 16 >/dev/null
cmp -s "$T/b16.wav" "$T/b16again.wav" && ok || bad "16-bit render not repeatable"

# Refused with one sentence, nothing written.
expect_error "unknown ending" "$T/e.mp4" "$OLVENNA" render "$T/in.wav" "$T/e.mp4"
grep -q "use .wav, .flac, .ogg" "$T/stderr" && ok || bad "unknown ending: the known ones are not listed"
expect_error "unknown ending, ir" "$T/e.xyz" "$OLVENNA" ir --rate 8000 --out "$T/e.xyz"
expect_error "FLAC cannot hold float" "$T/e.flac" "$OLVENNA" render "$T/in.wav" "$T/e.flac" --bits 32f
expect_error "FLAC cannot hold 32 bits" "$T/e.flac" "$OLVENNA" convolve "$T/ir.wav" "$T/in.wav" "$T/e.flac" --bits 32
expect_error "no bits for a lossy format" "$T/e.ogg" "$OLVENNA" render "$T/in.wav" "$T/e.ogg" --bits 16
expect_error "no such width" "$T/e.wav" "$OLVENNA" render "$T/in.wav" "$T/e.wav" --bits 12
expect_error "raw floats only as floats" "$T/e.f32" "$OLVENNA" ir --rate 8000 --out "$T/e.f32" --bits 16
expect_error "f32 only for ir" "$T/e" "$OLVENNA" render "$T/in.wav" "$T/e" --format f32
expect_error "format against ending" "$T/e.wav" "$OLVENNA" render "$T/in.wav" "$T/e.wav" --format flac
expect_error "Opus at 44.1 kHz" "$T/e.opus" "$OLVENNA" render "$T/in44.wav" "$T/e.opus"
grep -q "8000, 12000, 16000, 24000" "$T/stderr" && ok || bad "Opus refusal does not name the rates"
expect_error "Vorbis at 768 kHz" "$T/e.ogg" "$OLVENNA" ir --rate 768000 --out "$T/e.ogg"
