# olvenna render / state (sourced by cli_test.sh)
if "$OLVENNA" render "$T/in.wav" "$T/wet.wav" --preset Plate-small --block 256 >/dev/null && [ -s "$T/wet.wav" ]; then ok; else bad "render good input"; fi
if "$OLVENNA" state --preset Hall --set 6=-3 --out "$T/s.state" >/dev/null && [ "$(stat -c %s "$T/s.state")" -eq 372 ]; then ok; else bad "state writes 372 bytes"; fi
if "$OLVENNA" render "$T/ir.wav" "$T/wet2.wav" --state "$T/s.state" --tail 0.1 >/dev/null && [ -s "$T/wet2.wav" ]; then ok; else bad "render with state"; fi
head -c 368 "$T/s.state" >"$T/short.state"
expect_error "render short state" "$T/e.wav" "$OLVENNA" render "$T/in.wav" "$T/e.wav" --state "$T/short.state"
expect_error "render missing state" "$T/e.wav" "$OLVENNA" render "$T/in.wav" "$T/e.wav" --state "$T/none.state"
expect_error "render three channels" "$T/e.wav" "$OLVENNA" render "$T/in3.wav" "$T/e.wav"
expect_error "render not audio" "$T/e.wav" "$OLVENNA" render "$T/text.wav" "$T/e.wav"
expect_error "render bad preset" "$T/e.wav" "$OLVENNA" render "$T/in.wav" "$T/e.wav" --preset 28
expect_error "render value out of range" "$T/e.wav" "$OLVENNA" render "$T/in.wav" "$T/e.wav" --set 39=13
expect_error "render bad tail" "$T/e.wav" "$OLVENNA" render "$T/in.wav" "$T/e.wav" --tail -1
expect_error "render unwritable" "$T/no/e.wav" "$OLVENNA" render "$T/in.wav" "$T/no/e.wav"
expect_error "state unwritable" "$T/no/s.state" "$OLVENNA" state --out "$T/no/s.state"
