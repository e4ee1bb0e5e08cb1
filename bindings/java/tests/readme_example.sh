#!/usr/bin/env bash
# The Java example of the README's Java section, compiled with javac against
# the binding's jar and run against a prncfg-sim process that this script
# starts and stops; the utility then reads what the example wrote.
#   readme_example.sh README JAVA_HOME_BIN JAR JNA_JAR PRNCFG_SIM PRNCFG LIBRARY_PATH
set -euo pipefail
readme=$1 bin=$2 jar=$3 jna=$4 sim=$5 prncfg=$6 library_path=$7
# shellcheck source=tests/bindings/example_lib.sh
. "$(dirname "$0")/../../../tests/bindings/example_lib.sh"

with_work
readme_block "$readme" "## Java" java "$work/Example.java"
"$bin/javac" --release 11 -Xlint:all,-path -Werror -d "$work" -cp "$jar" "$work/Example.java"

start_example_sim "$sim"
"$bin/java" -Djna.library.path="$library_path" -cp "$jar:$jna:$work" Example "$uri" >"$work/output"
cat "$work/output"
expect_line "$work/output" "{1=00000000, 5=00000000, 8=00000001} {switch5Bit3=true}"
expect_line "$work/output" "100 %"
expect_written "$prncfg"
