# olvenna ir / presets / params (sourced by cli_test.sh)
if "$OLVENNA" ir --preset Hall --set 1=0.25 --rate 8000 --verbose --out "$T/hall.wav" >"$T/ir.txt" && [ -s "$T/hall.wav" ] &&
  grep -q "^final:" "$T/ir.txt"; then ok; else bad "ir good input"; fi
if "$OLVENNA" ir --preset 7 --stage raw --rate 8000 --out "$T/raw.f32" >/dev/null && [ -s "$T/raw.f32" ] &&
  [ $(($(stat -c %s "$T/raw.f32") % 4)) -eq 0 ]; then ok; else bad "ir raw stage as f32"; fi
if [ "$("$OLVENNA" presets | wc -l)" -eq 28 ] && "$OLVENNA" presets | grep -q "^ 3  Hall$"; then ok; else bad "presets list"; fi
if [ "$("$OLVENNA" params | wc -l)" -eq 47 ] && "$OLVENNA" params | grep -q "Max FFT Pow"; then ok; else bad "params list"; fi
expect_error "ir unknown preset" "$T/e.wav" "$OLVENNA" ir --preset Nowhere --out "$T/e.wav"
expect_error "ir index out of range" "$T/e.wav" "$OLVENNA" ir --set 46=1 --out "$T/e.wav"
expect_error "ir value out of range" "$T/e.wav" "$OLVENNA" ir --set 1=5 --out "$T/e.wav"
expect_error "ir not a number" "$T/e.wav" "$OLVENNA" ir --set 1=abc --out "$T/e.wav"
expect_error "ir rate too low" "$T/e.wav" "$OLVENNA" ir --rate 7999 --out "$T/e.wav"
expect_error "ir rate too high" "$T/e.wav" "$OLVENNA" ir --rate 768001 --out "$T/e.wav"
expect_error "ir unwritable path" "$T/none/e.wav" "$OLVENNA" ir --rate 8000 --out "$T/none/e.wav"
expect_error "ir unknown ending" "$T/e.mp4" "$OLVENNA" ir --rate 8000 --out "$T/e.mp4"
