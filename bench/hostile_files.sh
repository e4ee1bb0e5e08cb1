#!/usr/bin/env bash
# Times how long prncfg takes to judge hostile files just under the 1 MiB
# bound: objects of ~90 000 distinct keys (at the top of a backup, where
# unknown keys are ignored; in a profile's settings or fields; in a switch
# entry; in a model's choices; in a state file), lists of ~30 000 switch
# entries or model fields, and deep nesting. Builds
# nothing: give it a build directory in which prncfg is built.
#
#   bench/hostile_files.sh BUILD_DIR [RUNS]
#
# For each file it prints the median wall time of RUNS (default 3) runs of the
# whole process, the exit status (0 or 3: read; 2 or 1: refused), and at the
# end the worst case (goal: well under a second).
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

take_build_and_count RUNS 3 "$@"
runs=$count
require_built "$cli"
command -v python3 >/dev/null || { echo "$0: python3 is needed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$cli" "$work" "$runs" <<'PY'
import json, os, statistics, subprocess, sys, time
cli, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
BOUND = 1 << 20
backup = '"format": "prncfg-switches", "version": 1'
profile = '"format": "prncfg-profile", "version": 1'
entry = '{"number": 1, "bits": "00000001"}'
model = '"format": "prncfg-model", "version": 1, "model": "hostile", "name": "H"'

def keys(count, value='0'):
    return ", ".join('"k%d": %s' % (i, value) for i in range(count))

def fit(make):
    """The largest count whose file stays within the bound."""
    low, high = 1, 1 << 20
    while low < high:
        mid = (low + high + 1) // 2
        if len(make(mid)) <= BOUND:
            low = mid
        else:
            high = mid - 1
    return make(low), low

cases = [
    ("backup: distinct unknown keys at the top", ["diff"],
     lambda n: '{%s, %s, "switches": [%s]}' % (backup, keys(n), entry)),
    ("profile: distinct keys in settings", ["apply", "--check"],
     lambda n: '{%s, "settings": {%s}}' % (profile, keys(n, '"on"'))),
    ("profile: distinct unknown keys at the top", ["apply", "--check"],
     lambda n: '{%s, %s, "settings": {"switch5Bit3": "on"}}' % (profile, keys(n))),
    ("backup: distinct keys in one entry", ["diff"],
     lambda n: '{%s, "switches": [{"number": 1, "bits": "00000001", %s}]}' % (backup, keys(n))),
    ("backup: switch entries", ["diff"],
     lambda n: '{%s, "switches": [%s]}' % (backup, ", ".join(
         '{"number": %d, "bits": "00000001"}' % (1 + i % 255) for i in range(n)))),
    ("backup: nesting", ["diff"],
     lambda n: '{%s, "x": %s0%s, "switches": [%s]}' % (backup, "[" * n, "]" * n, entry)),
    ("model: distinct keys in a field's choices", ["models", "show"],
     lambda n: '{%s, "fields": [{"name": "a", "label": "A", "switch": 1, "bits": [1], '
               '"choices": {%s}}]}' % (model, keys(n, '"0"'))),
    ("model: fields", ["models", "show"],
     lambda n: '{%s, "fields": [%s]}' % (model, ", ".join(
         '{"name": "f%d", "label": "F", "switch": %d, "bits": [%d]}'
         % (i, 1 + i % 255, 1 + (i // 255) % 8) for i in range(n)))),
    ("profile: distinct keys in fields", ["apply", "--check"],
     lambda n: '{%s, "model": "virtual", "fields": {%s}}' % (profile, keys(n, '"on"'))),
    ("state file: distinct keys", ["read", "1"],
     lambda n: '{"switches": {%s}}' % ", ".join('"k%d": "00000000"' % i for i in range(n))),
]

worst = (0.0, "")
print("%-44s %8s %9s %7s %6s" % ("file", "count", "bytes", "ms", "exit"))
for name, command, make in cases:
    text, count = fit(make)
    path = os.path.join(work, "file.json")
    with open(path, "w") as out:
        out.write(text)
    if command[0] == "read":
        args = [cli, "--port", "sim:" + path] + command
    else:
        args = [cli, "--port", "sim:" + os.path.join(work, "state.json")] + command + [path]
        if command[0] == "apply":
            args = args[:-2] + [path, "--check"]
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        status = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                timeout=120).returncode
        times.append((time.perf_counter() - start) * 1000.0)
    median = statistics.median(times)
    worst = max(worst, (median, name))
    print("%-44s %8d %9d %7.1f %6d" % (name, count, len(text), median, status))
print("worst case: %.1f ms (%s); goal: well under 1000 ms" % worst)
PY
