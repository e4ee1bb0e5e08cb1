#!/usr/bin/env bash
# Times `import prncfg`: what the import adds to an interpreter's start, as
# `python3 -X importtime` counts it and as the wall clock sees whole
# processes against `python3 -c pass`. The package is copied with its
# bytecode compiled, as an installed one has it. The libraries are not
# loaded by the import, so nothing needs to be built; BUILD_DIR is taken as
# every benchmark takes it.
#
#   bench/python_import.sh BUILD_DIR [RUNS]
#
# Prints the median of RUNS (default 40) of each figure.
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

take_build_and_count RUNS 40 "$@"
runs=$count
python=/usr/bin/python3
[[ -x $python ]] || python=python3
with_sim_and_work
cp -r "$(dirname "$0")/../bindings/python/src/prncfg" "$work/prncfg"
"$python" -m compileall -q "$work/prncfg" >/dev/null
unset PYTHONDONTWRITEBYTECODE

"$python" - "$python" "$work" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
python, folder, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
env = dict(os.environ, PYTHONPATH=folder)

def importtime():
    err = subprocess.run([python, "-X", "importtime", "-c", "import prncfg"], env=env,
                         capture_output=True, text=True, check=True).stderr
    for line in err.splitlines():
        parts = [part.strip() for part in line.split("|")]
        if len(parts) == 3 and parts[2] == "prncfg":
            return int(parts[1])
    raise SystemExit("python_import.sh: -X importtime printed no line for prncfg")

def wall(code):
    start = time.perf_counter()
    subprocess.run([python, "-c", code], env=env, check=True)
    return (time.perf_counter() - start) * 1000.0

counted, passes, imports = [], [], []
for _ in range(runs):
    counted.append(importtime())
    passes.append(wall("pass"))
    imports.append(wall("import prncfg"))
print("import prncfg, -X importtime (cumulative): %.2f ms" % (statistics.median(counted) / 1000))
print("python3 -c pass:        %.2f ms" % statistics.median(passes))
print("python3 -c 'import prncfg': %.2f ms" % statistics.median(imports))
print("the import's cost:      %.2f ms (goal: at most 5 ms)"
      % (statistics.median(imports) - statistics.median(passes)))
PY
