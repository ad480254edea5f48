# Help, version and what a mistyped line answers (sourced by cli_test.sh).

# --help (and -h) for the program and for every command: exit 0, on standard
# output, nothing on standard error.
for cmd in "" render ir state snapshot convolve presets params demo-signals help; do
  for flag in --help -h; do
    if "$OLVENNA" $cmd $flag >"$T/help" 2>"$T/help.err" && [ ! -s "$T/help.err" ] &&
      grep -q "^Usage: olvenna${cmd:+ $cmd} " "$T/help"; then ok; else bad "olvenna $cmd $flag"; cat "$T/help.err"; fi
  done
done
"$OLVENNA" --help | grep -q "^  render " && ok || bad "--help lists the commands"
# `olvenna help [COMMAND]` is `olvenna [COMMAND] --help`.
for cmd in "" convolve; do
  "$OLVENNA" help $cmd >"$T/help-cmd" 2>&1 && "$OLVENNA" $cmd --help >"$T/cmd-help" && cmp -s "$T/help-cmd" "$T/cmd-help" &&
    ok || bad "olvenna help $cmd"
done
"$OLVENNA" render --help | grep -q -- "--set NAME=VALUE" && ok || bad "render --help lists --set"
"$OLVENNA" snapshot --help | grep -q -- "--scale" && ok || bad "snapshot --help lists --scale"

if [ "$("$OLVENNA" --version 2>"$T/v.err")" != "" ] && "$OLVENNA" --version | grep -Eqx "olvenna [0-9]+\.[0-9]+\.[0-9]+" &&
  [ ! -s "$T/v.err" ]; then ok; else bad "--version"; fi

# No command: the usage on standard error, exit 2.
"$OLVENNA" >"$T/stdout" 2>"$T/stderr"
rc=$?
if [ $rc -eq 2 ] && [ ! -s "$T/stdout" ] && grep -q "^Usage: olvenna" "$T/stderr"; then ok; else bad "no command: rc=$rc"; fi

# expect_hint NAME TEXT CMD...: refused in one line that contains TEXT.
expect_hint() {
  local name=$1 text=$2
  shift 2
  expect_error "$name" "$T/none" "$@"
  grep -qF -- "$text" "$T/stderr" && ok || { bad "$name: message lacks \"$text\""; cat "$T/stderr"; }
}
expect_hint "unknown command" "did you mean 'render'" "$OLVENNA" rendr "$T/in.wav" "$T/none"
expect_hint "unknown option" "did you mean '--preset'" "$OLVENNA" render "$T/in.wav" "$T/none" --presett Hall
expect_hint "option without value" "--preset needs a value" "$OLVENNA" render "$T/in.wav" "$T/none" --preset
expect_hint "bad number" "--block must be a whole number from 1 to 65536" "$OLVENNA" render "$T/in.wav" "$T/none" --block 0
expect_hint "missing file name" "OUT is required" "$OLVENNA" render "$T/in.wav"
expect_hint "extra file name" "unexpected argument" "$OLVENNA" render "$T/in.wav" "$T/none" "$T/more"
expect_hint "parameter name mistyped" "did you mean 'High Decay'" "$OLVENNA" render "$T/in.wav" "$T/none" --set "hgh decay=0"
expect_hint "parameter name ambiguous" "'Time Stretch' (1)" "$OLVENNA" render "$T/in.wav" "$T/none" --set "time=1"
expect_hint "parameter name shared" "give the index" "$OLVENNA" state --set "future param 0=1" --out "$T/none"
expect_hint "list takes no arguments" "unexpected argument 'x'" "$OLVENNA" presets x

# A parameter by its name (any case, a unique start) or by its index gives
# the same bytes.
"$OLVENNA" render "$T/in.wav" "$T/by-name.wav" --preset Plate-small --tail 0.2 --set "high decay=0" --set "Time Str=2" >/dev/null &&
  "$OLVENNA" render "$T/in.wav" "$T/by-index.wav" --preset Plate-small --tail 0.2 --set 9=0 --set 1=2 >/dev/null &&
  "$OLVENNA" render "$T/in.wav" "$T/plain.wav" --preset Plate-small --tail 0.2 >/dev/null
if cmp -s "$T/by-name.wav" "$T/by-index.wav" && ! cmp -s "$T/by-name.wav" "$T/plain.wav"; then ok; else bad "render: name and index differ"; fi
"$OLVENNA" state --set "LOW DECAY=30" --out "$T/by-name.state" >/dev/null && "$OLVENNA" state --set 10=30 --out "$T/by-index.state" >/dev/null
cmp -s "$T/by-name.state" "$T/by-index.state" && ok || bad "state: name and index differ"

# "--" ends the options: a file name that starts with a dash.
cp "$T/in.wav" "$T/-dash.wav"
olvenna_abs=$(realpath "$OLVENNA")
if (cd "$T" && "$olvenna_abs" render --tail 0.1 -- -dash.wav -dash-out.wav >/dev/null) && [ -s "$T/-dash-out.wav" ]; then ok; else bad "-- before file names"; fi

# The README's summary of each command names the arguments and options its
# --help lists, no more and no fewer.
readme=$(dirname "$0")/../../README.md
for cmd in render ir state snapshot convolve presets params demo-signals; do
  line=$(grep -E "^    olvenna $cmd( |$)" "$readme")
  readme_opts=$(echo "$line" | grep -oE -- '--[a-z-]+' | sort -u | tr '\n' ' ')
  help_opts=$("$OLVENNA" $cmd --help | grep -oE -- '^  --[a-z-]+' | tr -d ' ' | sort -u | tr '\n' ' ')
  readme_args=$(echo "${line#    olvenna $cmd}" | awk '{for (i = 1; i <= NF && $i !~ /^[[-]/; i++) printf "%s ", $i}')
  help_args=$("$OLVENNA" $cmd --help | sed -n "s/^Usage: olvenna $cmd \[OPTIONS\] *//p" | awk '{for (i = 1; i <= NF; i++) printf "%s ", $i}')
  if [ -n "$line" ] && [ "$readme_opts" = "$help_opts" ] && [ "$readme_args" = "$help_args" ]; then ok; else
    bad "README's '$cmd' line: options [$readme_opts] arguments [$readme_args], --help: [$help_opts] [$help_args]"
  fi
done
