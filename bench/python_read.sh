#!/usr/bin/env bash
# Times read_switches(range(1, 9)) through the Python binding beside the same
# read by a plain C host of the same libraries (prncfg_port_host_read) and by
# the utility, against prncfg-sim: on the in-process sim: port (no line, so
# the difference is the binding alone), over TCP on 127.0.0.1 and over a
# pseudo-terminal paced at 9600 baud. The binding is timed through
# prncfg.open and through its own ports (SocketPort, SerialPort over pyserial).
# Builds nothing: give it a build directory in which everything is built.
#
#   bench/python_read.sh BUILD_DIR [READS]
#
# The C host and the binding report the median of READS (default 200) reads in
# one process, in microseconds; the utility the median of 7 whole runs of its
# process, in milliseconds. The binding's cost per call is its median less
# the C host's on the same port.
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

take_binding_read "$@"
runs=7
require_built "$cli"
python=/usr/bin/python3
[[ -x $python ]] || python=python3
export PYTHONPATH=$(realpath "$(dirname "$0")/../bindings/python/src")
export PYTHONDONTWRITEBYTECODE=1

with_sim_and_work

# binding HOW URI: the median microseconds of one read through the binding.
# HOW is open (prncfg.open), socket (SocketPort) or serial (SerialPort).
binding() {
  "$python" - "$1" "$2" "$reads" <<'PY'
import socket, statistics, sys, time
import prncfg
how, uri, reads = sys.argv[1], sys.argv[2], int(sys.argv[3])
if how == "open":
    printer = prncfg.open(uri)
elif how == "socket":
    host, port = uri[len("tcp:"):].rsplit(":", 1)
    printer = prncfg.Printer(prncfg.SocketPort(socket.create_connection((host, int(port)))))
else:
    import serial
    device, _, baud = uri[len("serial:"):].partition("?baud=")
    printer = prncfg.Printer(prncfg.SerialPort(serial.Serial(device, baudrate=int(baud))))
switches = range(1, 9)
times = []
with printer:
    for _ in range(reads):
        start = time.perf_counter()
        printer.read_switches(switches)
        times.append((time.perf_counter() - start) * 1e6)
print(f"{statistics.median(times):.1f}")
PY
}

# report WHERE URI [LINE]: over a line also through the binding's own port
# for it (SocketPort over TCP, SerialPort over the pty).
report() {
  local where=$1 uri=$2 own c py mine
  case ${3:-} in
    tcp) own=socket ;;
    pty) own=serial ;;
    *) own= ;;
  esac
  time_runs "$cli" --port "$uri" read
  c=$(c_host "$uri")
  py=$(binding open "$uri")
  echo "$where:"
  echo "  prncfg read (whole process)         $median ms"
  echo "  C host, one read                    $c us"
  echo "  prncfg.open, one read_switches      $py us   (binding: $(difference "$py" "$c") us per call)"
  if [[ -n $own ]]; then
    mine=$(binding "$own" "$uri")
    if [[ $own == socket ]]; then echo "  Printer(SocketPort), one read_switches"; else echo "  Printer(SerialPort), one read_switches"; fi
    echo "                                      $mine us   (beyond the C host: $(difference "$mine" "$c") us)"
  fi
}

report_each_port "C host and binding: median of $reads reads"
