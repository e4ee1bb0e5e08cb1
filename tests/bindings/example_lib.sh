# Sourced by the bindings' tests that compile a small program and run it
# against a prncfg-sim process: a scratch folder and that process, both gone
# when the script ends, the README's example as a file, and the checks of
# what it printed and wrote.
#   . "$(dirname "$0")/../../../tests/bindings/example_lib.sh"
# shellcheck shell=bash

# with_work: sets work, a scratch folder removed, with the prncfg-sim that
# start_sim started, when the script ends.
with_work() {
  work=$(mktemp -d)
  sim_pid=""
  trap example_cleanup EXIT
}

example_cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}

# start_sim PRNCFG_SIM [OPTION...]: starts prncfg-sim on a free TCP port of
# 127.0.0.1 with the options given and sets uri to where it listens.
start_sim() {
  local sim=$1
  shift
  rm -f "$work/listening"
  mkfifo "$work/listening"
  "$sim" --tcp 0 "$@" >"$work/listening" &
  sim_pid=$!
  read -r _ uri <"$work/listening"
}

# start_example_sim PRNCFG_SIM: a prncfg-sim holding the switches the
# READMEs' examples show: 1 00000000, 5 00000000, 8 00000001.
start_example_sim() {
  printf '{"switches": {"1": "00000000", "5": "00000000", "8": "00000001"}}\n' >"$work/printer.json"
  start_sim "$1" --state "$work/printer.json"
}

# readme_block README HEADING LANGUAGE FILE: writes to FILE the first
# LANGUAGE code block after the line that begins with HEADING; ends the
# script when there is none.
readme_block() {
  awk -v heading="$2" -v fence='```'"$3" \
    'index($0, heading) == 1 { section = 1 }
     section && index($0, fence) == 1 { block = 1; next }
     block && /^```/ { exit }
     block { print }' "$1" >"$4"
  if [ ! -s "$4" ]; then
    echo "$(basename "$1"): no $3 block in the section '$2'" >&2
    exit 1
  fi
}

# expect_line FILE LINE: ends the script unless FILE has LINE, whole.
expect_line() {
  if ! grep -qx -- "$2" "$1"; then
    echo "the example did not print: $2" >&2
    exit 1
  fi
}

# expect_written PRNCFG: the examples write switch 5 bit 3; a second
# connection, the utility's, sees it on the printer at $uri.
expect_written() {
  "$1" --port "$uri" read 5 | tee "$work/read"
  grep -q ' 5  00000100 ' "$work/read"
}
