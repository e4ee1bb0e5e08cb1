#!/usr/bin/env bash
# The Java example of the README's Java section, compiled with javac against
# the binding's jar and run against a prncfg-sim process that this script
# starts and stops; the utility then reads what the example wrote.
#   readme_example.sh README JAVA_HOME_BIN JAR JNA_JAR PRNCFG_SIM PRNCFG LIBRARY_PATH
set -euo pipefail
readme=$1 bin=$2 jar=$3 jna=$4 sim=$5 prncfg=$6 library_path=$7

work=$(mktemp -d)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The first java block after the section's heading.
awk '/^## Java/ { section = 1 }
     section && /^```java/ { block = 1; next }
     block && /^```/ { exit }
     block { print }' "$readme" >"$work/Example.java"
if [ ! -s "$work/Example.java" ]; then
  echo "README.md: no java block in the Java section" >&2
  exit 1
fi
"$bin/javac" --release 11 -Xlint:all,-path -Werror -d "$work" -cp "$jar" "$work/Example.java"

printf '{"switches": {"1": "00000000", "5": "00000000", "8": "00000001"}}\n' >"$work/printer.json"
mkfifo "$work/listening"
"$sim" --tcp 0 --state "$work/printer.json" >"$work/listening" &
sim_pid=$!
read -r _ uri <"$work/listening"

"$bin/java" -Djna.library.path="$library_path" -cp "$jar:$jna:$work" Example "$uri" >"$work/output"
cat "$work/output"
expect() {
  if ! grep -qx -- "$1" "$work/output"; then
    echo "the example did not print: $1" >&2
    exit 1
  fi
}
expect "{1=00000000, 5=00000000, 8=00000001} {switch5Bit3=true}"
expect "100 %"
# The example wrote switch 5 bit 3; a second connection sees it on the printer.
"$prncfg" --port "$uri" read 5 | tee "$work/read"
grep -q ' 5  00000100 ' "$work/read"
