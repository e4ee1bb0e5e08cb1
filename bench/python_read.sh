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

take_build_and_count READS 200 "$@"
reads=$count
runs=7
host=$build/bench/prncfg_port_host_read
require_built "$cli" "$sim" "$host"
python=/usr/bin/python3
[[ -x $python ]] || python=python3
export PYTHONPATH=$(realpath "$(dirname "$0")/../bindings/python/src")
export PRNCFG_LIBRARY=$build/src/libprncfg.so.0
export PRNCFG_PORT_LIBRARY=$build/host/port_library/libprncfg-port.so.0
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

c_host() { "$host" "$1" "$reads"; }
difference() { "$python" -c "import sys; print(f'{float(sys.argv[1]) - float(sys.argv[2]):.1f}')" "$1" "$2"; }

# report WHERE URI UTILITY_URI [USER_PORT]
report() {
  local where=$1 uri=$2 cli_uri=$3 own=${4:-} c py mine
  time_runs "$cli" --port "$cli_uri" read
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

echo "read of switches 1 to 8 against prncfg-sim (C host and binding: median of $reads reads)"
report "sim: (in-process virtual printer, no line)" "sim:" "sim:"
start_sim --tcp 127.0.0.1:0
report "tcp on 127.0.0.1" "$uri" "$uri" socket
stop_sim
start_sim --pty --baud 9600
report "pty at 9600 baud (replies take 91.7 ms on the line)" "$uri?baud=9600" "$uri?baud=9600" serial
stop_sim
