#!/usr/bin/env bash
# Times the prncfg utility reading switches 1 to 8 from prncfg-sim: over a
# pseudo-terminal whose replies are paced like a serial line at 9600 and at
# 115200 baud, over TCP on 127.0.0.1, and against a silent printer. Builds
# nothing: give it a build directory in which prncfg and prncfg-sim are built.
#
#   bench/host_read.sh BUILD_DIR [RUNS]
#
# Every time is the median of RUNS (default 7) runs of the whole process, its
# start and exit included. It prints:
#   - at 9600 baud: the time the printer spends sending the 8 replies (11 bytes
#     of 10 bits each), prncfg's time and their ratio (goal: 1.06 or less);
#   - over TCP: prncfg's time (goal: 4 ms or less);
#   - at 115200 baud: the same ratio, and where the time beyond the replies
#     goes: the utility's own start, parse and exit (prncfg read against the
#     built-in sim:, which has no line), and what is left per exchange (the
#     request's trip through the pty and the two processes' wake-ups);
#   - the time until a silent printer is reported, against --timeout (goal:
#     within the timeout plus 20%).
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

take_build_and_count RUNS 7 "$@"
runs=$count
require_built "$cli" "$sim"
command -v python3 >/dev/null || { echo "$0: python3 is needed for timing" >&2; exit 2; }

baud=9600
timeout_ms=2000
with_sim_and_work

# Runs prncfg RUNS times with the given arguments (time_runs in lib.sh).
time_cli() { time_runs "$cli" "$@"; }

verdict() {  # verdict VALUE LIMIT
  python3 -c "import sys; print('meets the goal' if float(sys.argv[1]) <= float(sys.argv[2]) else 'MISSES the goal')" "$1" "$2"
}

ratio_of() { python3 -c "import sys; print(f'{float(sys.argv[1]) / float(sys.argv[2]):.3f}')" "$1" "$2"; }
wire_ms() { python3 -c "import sys; print(f'{8 * 11 * 10 / int(sys.argv[1]) * 1000:.2f}')" "$1"; }
check_status() {  # check_status WHAT EXPECTED
  if [[ $status -ne $2 ]]; then
    echo "$0: $1 gave exit status $status, expected $2" >&2
    exit 1
  fi
}

echo "prncfg read (switches 1 to 8) against prncfg-sim ($runs runs each)"

# The utility's fixed cost: the built-in virtual printer answers at once.
time_cli --port sim: read
check_status "prncfg read on sim:" 0
fixed_ms=$median

for line_baud in 9600 115200; do
  start_sim --pty --baud "$line_baud"
  time_cli --port "$uri?baud=$line_baud" read
  stop_sim
  check_status "prncfg read at $line_baud baud" 0
  reply_ms=$(wire_ms "$line_baud")
  ratio=$(ratio_of "$median" "$reply_ms")
  echo "pty at $line_baud baud: the printer sends replies for $reply_ms ms (8 x 11 bytes x 10 bits)"
  echo "                 prncfg read takes $median ms (runs: $all)"
  if [[ $line_baud -eq 9600 ]]; then
    echo "                 ratio $ratio (goal <= 1.06): $(verdict "$ratio" 1.06)"
  else
    rest=$(python3 -c "print(f'{$median - $reply_ms - $fixed_ms:.2f}')")
    per=$(python3 -c "print(f'{($median - $reply_ms - $fixed_ms) / 8:.2f}')")
    echo "                 ratio $ratio; beyond the replies: $fixed_ms ms the utility's own start,"
    echo "                 parse and exit (read on sim:), and $rest ms for the 8 exchanges"
    echo "                 ($per ms each: the request through the pty, the server's and the"
    echo "                 utility's wake-ups)"
  fi
done

start_sim --tcp 127.0.0.1:0
time_cli --port "$uri" read
stop_sim
check_status "prncfg read over TCP" 0
echo "tcp on 127.0.0.1: prncfg read takes $median ms (runs: $all)"
echo "                 (goal <= 4 ms): $(verdict "$median" 4)"

# A printer that answers nothing: reported after about --timeout in all.
start_sim --pty --baud "$baud" --silent
time_cli --port "$uri?baud=$baud" --timeout "$timeout_ms" read
stop_sim
check_status "prncfg read of a silent printer" 1
share=$(ratio_of "$median" "$timeout_ms")
echo "silent printer:  reported after $median ms with --timeout $timeout_ms (runs: $all)"
echo "                 $share x the timeout (goal <= 1.20): $(verdict "$share" 1.20)"
