"""Fixtures: prncfg-sim processes started and stopped by the tests, and printers over them.

PRNCFG_SIM names the prncfg-sim to run (CTest and the packaging check set
it). The package under test is whichever `import prncfg` finds: the source
tree through PYTHONPATH, or an installed copy.
"""

import json
import os
import select
import socket
import subprocess
import time
from typing import Callable, Dict, Iterator, List, Optional

import pytest

import prncfg

# Waits of the tests scaled to the machine, as tests/support/test_time.h
# scales the C++ tests' (PRNCFG_TEST_TIME_SCALE, a number from 1 to 100).
TIME_SCALE = min(max(float(os.environ.get("PRNCFG_TEST_TIME_SCALE") or 1), 1.0), 100.0)


def scaled_ms(milliseconds: int) -> int:
    return int(milliseconds * TIME_SCALE)


class Simulator:
    """One prncfg-sim process and the URI it serves."""

    def __init__(self, arguments: List[str]) -> None:
        program = os.environ.get("PRNCFG_SIM")
        if not program:
            pytest.fail("PRNCFG_SIM does not name prncfg-sim")
        self.process = subprocess.Popen([program, *arguments], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        ready, _, _ = select.select([self.process.stdout], [], [], 10.0)
        line = self.process.stdout.readline().decode() if ready else ""
        if not line.startswith("listening "):
            self.stop()
            pytest.fail("prncfg-sim %s did not start: %r %r"
                        % (" ".join(arguments), line, self.process.stderr.read().decode()))
        self.uri = line.split(" ", 1)[1].strip()

    @property
    def address(self):
        host, port = self.uri[len("tcp:"):].rsplit(":", 1)
        return host, int(port)

    @property
    def device(self) -> str:
        return self.uri[len("serial:"):]

    def stop(self) -> None:
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


@pytest.fixture
def start_sim() -> Iterator[Callable[..., Simulator]]:
    """start_sim(*options, pty=False): a running prncfg-sim, stopped after the test."""
    started: List[Simulator] = []

    def start(*options: str, pty: bool = False) -> Simulator:
        simulator = Simulator((["--pty"] if pty else ["--tcp", "0"]) + list(options))
        started.append(simulator)
        return simulator

    yield start
    for simulator in started:
        simulator.stop()


def write_state(path, switches: Dict[int, str]) -> str:
    """A state file of prncfg-sim holding these switches."""
    path.write_text(json.dumps({"switches": {str(n): bits for n, bits in switches.items()}}))
    return str(path)


def port_library_available() -> bool:
    if os.environ.get("PRNCFG_PORT_LIBRARY"):
        return True  # named: it must load, and a test fails when it does not
    try:
        from prncfg import _library
        _library.port()
        return True
    except prncfg.LibraryError:
        return False


needs_port_library = pytest.mark.skipif(not port_library_available(),
                                        reason="libprncfg-port is not built")

# The ways a host reaches a printer: through the port library by URI (tcp:,
# serial: on a pty, sim: in the process) and through a port object of its own
# (SocketPort over TCP, SerialPort over a pyserial Serial on a pty, and over
# one without a descriptor, as on Windows, where pyserial's timeout waits).
CONNECTIONS = [
    pytest.param("tcp", marks=needs_port_library),
    pytest.param("serial", marks=needs_port_library),
    pytest.param("sim", marks=needs_port_library),
    "socket",
    "pyserial",
    "pyserial-waiting",
]


class RecordingPort:
    """A port object that records every call and answers nothing."""

    def __init__(self):
        self.calls = []

    def read(self, size, timeout_ms):
        self.calls.append("read")
        return b""

    def write(self, data, timeout_ms):
        self.calls.append("write")
        return len(data)


class WithoutDescriptor:
    """A pyserial Serial that hides its descriptor, as pyserial's Windows port has none."""

    def __init__(self, line) -> None:
        object.__setattr__(self, "_line", line)

    def fileno(self):
        raise AttributeError("fileno")

    def __getattr__(self, name):
        return getattr(self._line, name)

    def __setattr__(self, name, value):
        setattr(self._line, name, value)


class Connector:
    """Opens printers of one connection kind over printers it starts."""

    def __init__(self, kind: str, start_sim: Callable[..., Simulator], tmp_path) -> None:
        self.kind = kind
        self._start_sim = start_sim
        self._tmp_path = tmp_path
        self._closers: List[Callable[[], None]] = []

    def open(self, switches: Optional[Dict[int, str]] = None, options: List[str] = (),
             timeout_ms: int = 2000, progress=None, wrap=None) -> prncfg.Printer:
        """A Printer over a fresh printer holding `switches`.

        options are faults in the sim: URI's words ("silent", "noack",
        "garble=header"), given to prncfg-sim as its options.

        wrap(port) may replace a user port object (socket and pyserial kinds).
        """
        state = write_state(self._tmp_path / ("state%d.json" % len(self._closers)),
                            switches or {})
        if self.kind == "sim":
            query = "&".join(options)
            uri = "sim:" + state + ("?" + query if query else "")
            return self._keep(prncfg.open(uri, timeout_ms=timeout_ms, progress=progress))
        arguments = ["--state", state]
        for option in options:
            name, _, value = option.partition("=")
            arguments += ["--" + {"noack": "no-ack"}.get(name, name)] + ([value] if value else [])
        simulator = self._start_sim(*arguments,
                                    pty=self.kind.startswith(("serial", "pyserial")))
        if self.kind in ("tcp", "serial"):
            return self._keep(prncfg.open(simulator.uri, timeout_ms=timeout_ms,
                                          progress=progress))
        if self.kind == "socket":
            connection = socket.create_connection(simulator.address, timeout=5)
            self._closers.append(connection.close)
            port = prncfg.SocketPort(connection)
        else:
            import serial
            line = serial.Serial(simulator.device, baudrate=9600)
            self._closers.append(line.close)
            port = prncfg.SerialPort(line if self.kind == "pyserial" else WithoutDescriptor(line))
        if wrap is not None:
            port = wrap(port)
        return self._keep(prncfg.Printer(port, timeout_ms=timeout_ms, progress=progress))

    def _keep(self, printer: prncfg.Printer) -> prncfg.Printer:
        self._closers.insert(0, printer.close)
        return printer

    def close(self) -> None:
        for closer in self._closers:
            closer()


@pytest.fixture(params=CONNECTIONS)
def connector(request, start_sim, tmp_path) -> Iterator[Connector]:
    """Printers over every connection kind in turn."""
    connector = Connector(request.param, start_sim, tmp_path)
    yield connector
    connector.close()


@pytest.fixture
def socket_connector(start_sim, tmp_path) -> Iterator[Connector]:
    """Printers over a host's own port object (SocketPort over TCP)."""
    connector = Connector("socket", start_sim, tmp_path)
    yield connector
    connector.close()


def elapsed(function: Callable[[], object]) -> float:
    started = time.monotonic()
    try:
        function()
    except prncfg.Error:
        pass
    return time.monotonic() - started
