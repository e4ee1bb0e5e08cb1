#!/usr/bin/env bash
# Times the Windows prncfg.exe under Wine reading switches 1 to 8 over a COM
# port: COM12 of a fresh Wine prefix, linked to the pseudo-terminal of a Linux
# prncfg-sim whose replies are paced like a 9600 baud line. Builds nothing.
#
#   bench/windows_read_com.sh BUILD_DIR WINDOWS_DIR [RUNS]
#
# BUILD_DIR holds the Linux prncfg-sim (build/), WINDOWS_DIR the prncfg.exe
# to time with its prncfg.dll (dist/windows-x86_64/ or dist/windows-i686/, as
# scripts/build-windows lays them out). Every time is the median of RUNS
# (default 15) runs of the whole program under Wine. It prints the time the
# printer spends sending the 8 replies (11 bytes of 10 bits each), prncfg.exe's
# time and their ratio; and, to show where the rest goes, the time of the same
# read from the built-in sim: (Wine's start of the program, the utility's own
# work and its exit, with no line at all) and what is left for the one library
# call. Last, a read of switches 1 to 16 against the read of 1 to 8: the
# second eight exchanges' time in one process, start, open and the call's
# own discard left out, against their wire time.
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 BUILD_DIR WINDOWS_DIR [RUNS]" >&2
  exit 2
fi
sim=$1/host/sim/prncfg-sim
exe=$(cd "$2" && pwd)/prncfg.exe
runs=${3:-15}
for program in "$sim" "$exe"; do
  if [[ ! -f $program ]]; then
    echo "$0: $program is not built" >&2
    exit 2
  fi
done
command -v python3 >/dev/null || { echo "$0: python3 is needed for timing" >&2; exit 2; }
wine_for=/usr/lib/wine/wine64
if i686-w64-mingw32-objdump -f "$exe" 2>/dev/null | grep -q 'file format pei-i386'; then
  wine_for=/usr/lib/wine/wine
fi

baud=9600
work=$(mktemp -d)
sim_pid=
timer_pid=
cleanup() {
  if [[ -n $timer_pid ]]; then kill "$timer_pid" 2>/dev/null || true; wait "$timer_pid" 2>/dev/null || true; fi
  if [[ -n $sim_pid ]]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
# shellcheck source=scripts/wine-env
. "$(dirname "$0")/../scripts/wine-env"
trap 'cleanup; prncfg_wine_cleanup' EXIT
trap 'exit 130' INT TERM
# scripts/wine-env has started the prefix's one wineserver and booted it.

"$sim" --pty --baud "$baud" --switches 16 >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
uri=
for _ in $(seq 1 100); do
  uri=$(sed -n 's/^listening //p' "$work/sim.out" 2>/dev/null || true)
  [[ -n $uri ]] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.05
done
if [[ -z $uri ]]; then
  echo "$0: prncfg-sim did not start: $(cat "$work/sim.err")" >&2
  exit 1
fi
ln -sf "${uri#serial:}" "$WINEPREFIX/dosdevices/com12"

# Runs prncfg.exe RUNS times with the given arguments and sets median (ms),
# status (of the last run) and all (every run in ms).
time_exe() {
  time_runs "$wine_for" "$exe" "$@"
  if [[ $status -ne 0 ]]; then
    echo "$0: prncfg.exe $* gave exit status $status" >&2
    exit 1
  fi
}

time_exe --port sim: read
fixed_ms=$median
time_exe --port "serial:COM12?baud=$baud" read $(seq 1 16)
sixteen_ms=$median
time_exe --port "serial:COM12?baud=$baud" read
reply_ms=$(python3 -c "print(f'{8 * 11 * 10 / $baud * 1000:.2f}')")
python3 - "$median" "$reply_ms" "$fixed_ms" "$all" "$exe" "$sixteen_ms" <<'PY'
import sys
total, reply, fixed = map(float, sys.argv[1:4])
runs, exe, sixteen = sys.argv[4], sys.argv[5], float(sys.argv[6])
rest = total - reply - fixed
print(f"{exe} under Wine, read 1..8 over COM12 at 9600 baud ({runs.count(',') + 1} runs)")
print(f"  the printer sends replies for {reply:.2f} ms (8 x 11 bytes x 10 bits)")
print(f"  prncfg.exe read takes {total:.1f} ms (runs: {runs}); ratio {total / reply:.3f}")
print(f"  of that, {fixed:.1f} ms is Wine starting the program, its own work and its exit")
print(f"  (read on sim:), and {rest:.1f} ms is beyond the wire time for the one library call")
print(f"  of 8 exchanges; without the start, the ratio is {(total - fixed) / reply:.3f}")
more = sixteen - total
print(f"  read 1..16 takes {sixteen:.1f} ms: switches 9..16 add {more:.1f} ms in the same process")
print(f"  for {reply:.2f} ms on the wire, ratio {more / reply:.3f} "
      f"({(more - reply) / 8:.2f} ms per exchange beyond the wire)")
PY
