# Shell helpers the benchmark scripts source: the check that the programs to
# time are built, and the median timing of a command run again and again.
# shellcheck shell=bash
# The caller sets runs and work and reads median, status and all.
# shellcheck disable=SC2034,SC2154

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
