#!/usr/bin/env bash
# The C# example of the README's .NET section, compiled with mcs against
# Prncfg.Net.dll and run with mono against a prncfg-sim process that this
# script starts and stops; the utility then reads what the example wrote.
#   readme_example.sh README MCS MONO ASSEMBLY PRNCFG_SIM PRNCFG LIBRARY_PATH
set -euo pipefail
readme=$1 mcs=$2 mono=$3 assembly=$4 sim=$5 prncfg=$6 library_path=$7
# shellcheck source=tests/bindings/example_lib.sh
. "$(dirname "$0")/../../../tests/bindings/example_lib.sh"

with_work
readme_block "$readme" "## .NET" csharp "$work/Example.cs"
cp "$assembly" "$assembly.config" "$work/"
"$mcs" -nologo -warnaserror+ -r:"$work/Prncfg.Net.dll" -out:"$work/Example.exe" "$work/Example.cs"

start_example_sim "$sim"
LD_LIBRARY_PATH=$library_path "$mono" "$work/Example.exe" "$uri" >"$work/output"
cat "$work/output"
expect_line "$work/output" "switch 8: 00000001"
expect_line "$work/output" "switch5Bit3: True"
expect_line "$work/output" "100"
expect_written "$prncfg"
