#!/usr/bin/env bash
# Times the start of the utility: `prncfg --version` (the loader, the
# libraries, the command line and the exit; no printer) against /bin/true,
# the two started in turn, so that a machine whose speed drifts moves both
# alike. Each run is one posix_spawn and its wait, timed by the monotonic
# clock.
#
#   bench/startup.sh BUILD_DIR [RUNS]
#
# Prints the median of RUNS (default 300) of each, their ratio, and the
# median of the ratios pair by pair.
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

take_build_and_count RUNS 300 "$@"
require_built "$cli"
true_program=$(command -v true)
[[ $true_program == /* ]] || true_program=/bin/true

python3 - "$count" "$cli" "$true_program" <<'PY'
import os, statistics, sys, time
runs, cli, baseline = int(sys.argv[1]), sys.argv[2], sys.argv[3]
null = os.open(os.devnull, os.O_WRONLY)

def once(argv):
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
    _, status = os.waitpid(pid, 0)
    elapsed = (time.perf_counter_ns() - start) / 1e6
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s exited with status %d" % (argv[0], os.waitstatus_to_exitcode(status)))
    return elapsed

a, b = [], []
for _ in range(max(2, runs // 10)):  # warm the caches, not counted
    once([cli, "--version"]), once([baseline])
for _ in range(runs):
    a.append(once([cli, "--version"]))
    b.append(once([baseline]))
ratios = [x / y for x, y in zip(a, b)]
print("prncfg --version against %s, %d runs each, in turn" % (baseline, runs))
print("  prncfg --version %.3f ms (median; min %.3f, max %.3f)" % (statistics.median(a), min(a), max(a)))
print("  %s        %.3f ms (median; min %.3f, max %.3f)" % (baseline, statistics.median(b), min(b), max(b)))
print("  ratio of the medians %.2f; median of the ratios pair by pair %.2f"
      % (statistics.median(a) / statistics.median(b), statistics.median(ratios)))
PY
