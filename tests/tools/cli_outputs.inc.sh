# Every command that writes, to every kind of destination (sourced by
# cli_test.sh): the data arrives, and the destination keeps its kind —
# a link stays a link, a named pipe a pipe, /dev/null a device.

# write_with CMD OUT: runs the writing command CMD (a function) with OUT as its output.
w_render() { "$OLVENNA" render "$T/in.wav" "$1" --preset Plate-small --tail 0.05; }
w_ir() { "$OLVENNA" ir --preset Plate-small --rate 8000 --format wav --out "$1"; }
w_state() { "$OLVENNA" state --preset 3 --out "$1"; }
w_convolve() { "$OLVENNA" convolve "$T/ir.wav" "$T/in.wav" "$1"; }
w_snapshot() { "$OLVENNA" snapshot --preset Plate-small --out "$1"; }
# demo-signals writes two files into a folder; OUT stands for its demo-ir.wav.
w_demo() {
  local d=$T/demo
  [ "$1" = "$d/demo-ir.wav" ] || { [ -e "$d/demo-ir.wav" ] || [ -L "$d/demo-ir.wav" ]; } ||
    ln -s "$1" "$d/demo-ir.wav"
  "$OLVENNA" demo-signals "$d"
}

kind() { stat -c %F "$1" 2>/dev/null || echo missing; }

check_outputs() {
  local cmd=$1 name=$2 D=$T/out-$2
  rm -rf "$D" "$T/demo"; mkdir -p "$D" "$T/demo"
  local ref=$D/ref
  [ "$cmd" = w_demo ] && ref=$T/demo/demo-ir.wav
  if ! $cmd "$ref" >/dev/null 2>"$D/err" || [ ! -s "$ref" ]; then bad "$name: reference run"; cat "$D/err"; return; fi
  [ "$cmd" = w_demo ] && { cp "$ref" "$D/ref.copy"; ref=$D/ref.copy; rm "$T/demo/demo-ir.wav"; }

  # An existing regular file is replaced whole and keeps its permission bits.
  echo old >"$D/reg"; chmod 640 "$D/reg"
  if [ "$cmd" = w_demo ]; then cp "$D/reg" "$T/demo/demo-ir.wav"; chmod 640 "$T/demo/demo-ir.wav"; $cmd "$T/demo/demo-ir.wav" >/dev/null 2>&1; mv "$T/demo/demo-ir.wav" "$D/reg"
  else $cmd "$D/reg" >/dev/null 2>&1; fi
  if cmp -s "$D/reg" "$ref" && [ "$(stat -c %a "$D/reg")" = 640 ]; then ok; else bad "$name: regular file"; fi

  # A link to a file: the file gets the data, the link stays.
  echo old >"$D/target"; ln -s target "$D/link"
  if [ "$cmd" = w_demo ]; then rm -f "$T/demo/demo-ir.wav"; $cmd "$D/link" >/dev/null 2>&1; else $cmd "$D/link" >/dev/null 2>&1; fi
  if [ -L "$D/link" ] && [ "$(kind "$D/target")" = "regular file" ] && cmp -s "$D/target" "$ref"; then ok; else bad "$name: symbolic link"; fi

  # A dangling link names the file to create.
  ln -s made "$D/dangling"
  if [ "$cmd" = w_demo ]; then rm -f "$T/demo/demo-ir.wav"; $cmd "$D/dangling" >/dev/null 2>&1; else $cmd "$D/dangling" >/dev/null 2>&1; fi
  if [ -L "$D/dangling" ] && cmp -s "$D/made" "$ref"; then ok; else bad "$name: dangling link"; fi

  # A named pipe: the reader gets the whole file, the pipe stays a pipe.
  mkfifo "$D/fifo"
  cat "$D/fifo" >"$D/from-fifo" &
  local reader=$!
  if [ "$cmd" = w_demo ]; then rm -f "$T/demo/demo-ir.wav"; $cmd "$D/fifo" >/dev/null 2>&1; else $cmd "$D/fifo" >/dev/null 2>&1; fi
  wait $reader
  if [ "$(kind "$D/fifo")" = fifo ] && cmp -s "$D/from-fifo" "$ref"; then ok; else bad "$name: named pipe"; fi

  # /dev/null stays the device.
  if [ "$cmd" = w_demo ]; then rm -f "$T/demo/demo-ir.wav"; $cmd /dev/null >/dev/null 2>&1; else $cmd /dev/null >/dev/null 2>&1; fi
  local rc=$?
  if [ $rc -eq 0 ] && [ "$(kind /dev/null)" = "character special file" ]; then ok; else bad "$name: /dev/null rc=$rc kind=$(kind /dev/null)"; fi

  # "-" and /dev/stdout: standard output carries the data and nothing else,
  # through a pipe and when redirected to a file.
  if [ "$cmd" != w_demo ]; then
    $cmd - 2>/dev/null | cat >"$D/piped"
    $cmd /dev/stdout 2>/dev/null >"$D/redirected"
    if cmp -s "$D/piped" "$ref" && cmp -s "$D/redirected" "$ref"; then ok; else bad "$name: standard output"; fi
  fi
  ls "$D"/*.tmp-* "$T"/demo/*.tmp-* >/dev/null 2>&1 && bad "$name: temporary file left behind"
}

check_outputs w_render render
check_outputs w_ir ir
check_outputs w_state state
check_outputs w_convolve convolve
check_outputs w_snapshot snapshot
check_outputs w_demo demo-signals

# Destinations that cannot take a file are refused with one sentence.
mkdir -p "$T/adir"
expect_error "state into a folder" "$T/adir/none" "$OLVENNA" state --out "$T/adir"
expect_error "ir to stdout without a format" "$T/none" "$OLVENNA" ir --out -
