#!/usr/bin/env bash
# The C# example of the README's .NET section, compiled with mcs against
# Prncfg.Net.dll and run with mono against a prncfg-sim process that this
# script starts and stops; the utility then reads what the example wrote.
#   readme_example.sh README MCS MONO ASSEMBLY PRNCFG_SIM PRNCFG LIBRARY_PATH
set -euo pipefail
readme=$1 mcs=$2 mono=$3 assembly=$4 sim=$5 prncfg=$6 library_path=$7

work=$(mktemp -d)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The first csharp block after the section's heading.
awk '/^## \.NET/ { section = 1 }
     section && /^```csharp/ { block = 1; next }
     block && /^```/ { exit }
     block { print }' "$readme" >"$work/Example.cs"
if [ ! -s "$work/Example.cs" ]; then
  echo "README.md: no csharp block in the .NET section" >&2
  exit 1
fi
cp "$assembly" "$assembly.config" "$work/"
"$mcs" -nologo -warnaserror+ -r:"$work/Prncfg.Net.dll" -out:"$work/Example.exe" "$work/Example.cs"

printf '{"switches": {"1": "00000000", "5": "00000000", "8": "00000001"}}\n' >"$work/printer.json"
mkfifo "$work/listening"
"$sim" --tcp 0 --state "$work/printer.json" >"$work/listening" &
sim_pid=$!
read -r _ uri <"$work/listening"

LD_LIBRARY_PATH=$library_path "$mono" "$work/Example.exe" "$uri" >"$work/output"
cat "$work/output"
expect() {
  if ! grep -qx -- "$1" "$work/output"; then
    echo "the example did not print: $1" >&2
    exit 1
  fi
}
expect "switch 8: 00000001"
expect "switch5Bit3: True"
expect "100"
# The example wrote switch 5 bit 3; a second connection sees it on the printer.
"$prncfg" --port "$uri" read 5 | tee "$work/read"
grep -q ' 5  00000100 ' "$work/read"
