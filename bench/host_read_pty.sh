#!/usr/bin/env bash
# Times the prncfg utility against prncfg-sim over a pseudo-terminal whose
# replies are paced like a 9600 baud serial line, and against a silent
# printer. Builds nothing: give it a build directory in which prncfg and
# prncfg-sim are built.
#
#   bench/host_read_pty.sh BUILD_DIR [RUNS]
#
# Prints:
#   - the time the printer spends sending the replies of `read` (switches 1 to
#     8): 8 replies of 11 bytes, 10 bits a byte, at 9600 baud;
#   - the measured time of `prncfg read` (median of RUNS, default 7, including
#     the start of the process) and its ratio to that time (goal: 1.25 or less);
#   - the time until a silent printer is reported, against --timeout (goal:
#     within the timeout plus 20%).
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 BUILD_DIR [RUNS]" >&2
  exit 2
fi
build=$1
runs=${2:-7}
cli=$build/host/cli/prncfg
sim=$build/host/sim/prncfg-sim
for program in "$cli" "$sim"; do
  if [[ ! -x $program ]]; then
    echo "$0: $program is not built" >&2
    exit 2
  fi
done
command -v python3 >/dev/null || { echo "$0: python3 is needed for timing" >&2; exit 2; }

baud=9600
timeout_ms=2000
work=$(mktemp -d)
sim_pid=
timer_pid=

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
trap cleanup EXIT
trap 'exit 130' INT TERM

# Starts prncfg-sim with the given options and sets $uri to where it listens.
start_sim() {
  "$sim" "$@" >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  uri=
  for _ in $(seq 1 100); do
    uri=$(sed -n 's/^listening //p' "$work/sim.out")
    [[ -n $uri ]] && return 0
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "$0: prncfg-sim did not start: $(cat "$work/sim.err")" >&2
  exit 1
}

# Runs prncfg RUNS times with the given arguments and sets median (ms),
# status (of the last run) and all (every run in ms). The timing runs in the
# background so that a signal stops the script at once, not after the runs.
time_cli() {
  python3 - "$runs" "$cli" "$@" >"$work/timing" <<'EOF' &
import statistics, subprocess, sys, time
runs, command = int(sys.argv[1]), sys.argv[2:]
times, status = [], 0
for _ in range(runs):
    start = time.perf_counter()
    status = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    times.append((time.perf_counter() - start) * 1000.0)
print(f"{statistics.median(times):.1f} {status} " + ",".join(f"{t:.1f}" for t in times))
EOF
  timer_pid=$!
  wait "$timer_pid"
  timer_pid=
  read -r median status all <"$work/timing"
}

verdict() {  # verdict VALUE LIMIT
  python3 -c "import sys; print('meets the goal' if float(sys.argv[1]) <= float(sys.argv[2]) else 'MISSES the goal')" "$1" "$2"
}

echo "prncfg over a pseudo-terminal at $baud baud ($runs runs each)"

# Reading switches 1 to 8 from a printer paced at 9600 baud.
start_sim --pty --baud "$baud"
port="$uri?baud=$baud"
reply_ms=$(python3 -c "print(f'{8 * 11 * 10 / $baud * 1000:.1f}')")
time_cli --port "$port" read
stop_sim
if [[ $status -ne 0 ]]; then
  echo "$0: prncfg read failed (exit status $status)" >&2
  exit 1
fi
ratio=$(python3 -c "print(f'{$median / $reply_ms:.3f}')")
echo "read 1..8:      printer sends replies for $reply_ms ms (8 x 11 bytes x 10 bits / $baud)"
echo "                prncfg read takes $median ms (median; runs: $all)"
echo "                ratio $ratio (goal <= 1.25): $(verdict "$ratio" 1.25)"

# A printer that answers nothing: reported after about --timeout in all.
start_sim --pty --baud "$baud" --silent
time_cli --port "$uri?baud=$baud" --timeout "$timeout_ms" read
stop_sim
if [[ $status -ne 1 ]]; then
  echo "$0: prncfg read of a silent printer gave exit status $status, expected 1" >&2
  exit 1
fi
share=$(python3 -c "print(f'{$median / $timeout_ms:.3f}')")
echo "silent printer: reported after $median ms with --timeout $timeout_ms (median; runs: $all)"
echo "                $share x the timeout (goal <= 1.20): $(verdict "$share" 1.20)"
