# Shell helpers the benchmark scripts source: their arguments, the check that
# the programs to time are built, and the median timing of a command run
# again and again.
# shellcheck shell=bash
# The caller sets runs and work and reads median, status and all.
# shellcheck disable=SC2034,SC2154

# Takes the script's arguments BUILD_DIR [COUNT], COUNT being named NAME in
# the usage: sets build (made absolute), cli and sim (the programs built
# there) and count (COUNT, or DEFAULT when it is not given); ends the script
# with its usage when BUILD_DIR is missing.
#   take_build_and_count NAME DEFAULT "$@"
take_build_and_count() {
  local name=$1 default=$2
  shift 2
  if [[ $# -lt 1 ]]; then
    echo "usage: $0 BUILD_DIR [$name]" >&2
    exit 2
  fi
  build=$(cd "$1" && pwd)
  cli=$build/host/cli/prncfg
  sim=$build/host/sim/prncfg-sim
  count=${2:-$default}
}

# Ends the script unless every program given is built and executable.
require_built() {
  local program
  for program in "$@"; do
    if [[ ! -x $program ]]; then
      echo "$0: $program is not built" >&2
      exit 2
    fi
  done
}

# Runs the command given $runs times and sets median (ms), status (of the
# last run) and all (every run in ms), keeping its output in $work/timing.
# The timing runs in the background, as timer_pid, so that a signal stops the
# script at once, not after the runs; the caller's cleanup stops it.
time_runs() {
  python3 - "$runs" "$@" >"$work/timing" <<'PY' &
import statistics, subprocess, sys, time
runs, command = int(sys.argv[1]), sys.argv[2:]
times, status = [], 0
for _ in range(runs):
    start = time.perf_counter()
    status = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    times.append((time.perf_counter() - start) * 1000.0)
print(f"{statistics.median(times):.1f} {status} " + ",".join(f"{t:.1f}" for t in times))
PY
  timer_pid=$!
  wait "$timer_pid"
  timer_pid=
  read -r median status all <"$work/timing"
}

# Sets up a script's scratch folder $work and the prncfg-sim it may start
# with start_sim OPTIONS... (which sets $uri to where it listens; the caller
# sets $sim to the program), and removes both, with a timing under way, when
# the script ends or is interrupted.
with_sim_and_work() {
  work=$(mktemp -d)
  sim_pid=
  timer_pid=
  trap cleanup EXIT
  trap 'exit 130' INT TERM
}

# Stops the prncfg-sim that start_sim started, if it runs.
stop_sim() {
  if [[ -n $sim_pid ]]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=
  fi
}

cleanup() {
  if [[ -n $timer_pid ]]; then
    kill "$timer_pid" 2>/dev/null || true
    wait "$timer_pid" 2>/dev/null || true
  fi
  stop_sim
  rm -rf "$work"
}

start_sim() {
  "$sim" "$@" >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  uri=
  for _ in $(seq 1 100); do
    uri=$(sed -n 's/^listening //p' "$work/sim.out" 2>/dev/null || true)
    [[ -n $uri ]] && return 0
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "$0: prncfg-sim did not start: $(cat "$work/sim.err")" >&2
  exit 1
}

# The setup of a binding's read benchmark, given the script's arguments
# BUILD_DIR [READS]: sets reads (default 200) and host (the plain C host of
# both libraries, the baseline), ends the script unless it and prncfg-sim are
# built, and names the build's libraries for the binding in PRNCFG_LIBRARY
# and PRNCFG_PORT_LIBRARY.
#   take_binding_read "$@"
take_binding_read() {
  take_build_and_count READS 200 "$@"
  reads=$count
  host=$build/bench/prncfg_port_host_read
  require_built "$sim" "$host"
  export PRNCFG_LIBRARY=$build/src/libprncfg.so.0
  export PRNCFG_PORT_LIBRARY=$build/host/port_library/libprncfg-port.so.0
}

# c_host URI: the median microseconds of one read of switches 1 to 8 by the
# C host, over $reads reads.
c_host() { "$host" "$1" "$reads"; }

# difference A B: A less B, to one decimal.
difference() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f\n", a - b }'; }

# report_each_port WHAT: calls the script's own report WHERE URI [LINE] on
# each port a binding's read is timed on: sim: in the process (no line, so
# what differs is the binding alone), TCP on 127.0.0.1 (LINE tcp) and a
# pseudo-terminal paced at 9600 baud (LINE pty), starting and stopping
# prncfg-sim for the last two. WHAT ends the heading line.
report_each_port() {
  echo "read of switches 1 to 8 against prncfg-sim ($1)"
  report "sim: (in-process virtual printer, no line)" "sim:"
  start_sim --tcp 127.0.0.1:0
  report "tcp on 127.0.0.1" "$uri" tcp
  stop_sim
  start_sim --pty --baud 9600
  report "pty at 9600 baud (replies take 91.7 ms on the line)" "$uri?baud=9600" pty
  stop_sim
}
