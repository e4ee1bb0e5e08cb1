#!/usr/bin/env bash
# Times readSwitches() (switches 1 to 8) through the Java binding beside the
# same read by a plain C host of the same libraries (prncfg_port_host_read),
# against prncfg-sim: on the in-process sim: port (no line, so the difference
# is the binding alone), over TCP on 127.0.0.1 and over a pseudo-terminal
# paced at 9600 baud; over TCP through Printer.open and through the binding's
# own SocketPort. Then the JVM's start: a JVM that prints nothing, and one
# that loads the binding and reads sim: once, each a whole process.
# Builds nothing: give it a build directory in which everything is built.
#
#   bench/java_read.sh BUILD_DIR [READS]
#
# The C host and the binding report the median of READS (default 200) reads in
# one process, in microseconds; the JVMs the median of 7 whole runs, in
# milliseconds. The binding's cost per call is its median less the C host's
# on the same port.
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

take_binding_read "$@"
runs=7
jar=$build/bindings/java/prncfg.jar
if [[ ! -f $jar ]]; then
  echo "$0: $jar is not built (a JDK and JNA are needed)" >&2
  exit 2
fi
jna=/usr/share/java/jna.jar

with_sim_and_work
javac -d "$work" -cp "$jar" "$(dirname "$0")/JavaRead.java"
class_path=$jar:$jna:$work

binding() { java -cp "$class_path" JavaRead "$1" "$2" "$reads"; }

# report WHERE URI [LINE]: over TCP also through the binding's SocketPort.
report() {
  local where=$1 uri=$2 c java own
  c=$(c_host "$uri")
  java=$(binding open "$uri")
  echo "$where:"
  echo "  C host, one read                    $c us"
  echo "  Printer.open, one readSwitches      $java us   (binding: $(difference "$java" "$c") us per call)"
  if [[ ${3:-} == tcp ]]; then
    own=$(binding socket "$uri")
    echo "  Printer.over(SocketPort), one read  $own us   (beyond the C host: $(difference "$own" "$c") us)"
  fi
}

report_each_port "C host and binding: median of $reads reads"

cat >"$work/Empty.java" <<'JAVA'
public class Empty {
  public static void main(String[] arguments) {}
}
JAVA
javac -d "$work" "$work/Empty.java"
time_runs java -cp "$work" Empty
empty=$median
time_runs java -cp "$class_path" JavaRead open sim: 1
echo "the JVM's start (median of $runs whole processes):"
echo "  java, an empty main                 $empty ms"
echo "  java, the binding and one sim: read $median ms"
