"""Printers and ports that fail, and what the caller sees of it."""

import os
import subprocess
import sys

import pytest

import prncfg
from conftest import elapsed, needs_port_library, scaled_ms

# Faults of the virtual printer, the call that meets each and the result.
PRINTER_FAULTS = [
    ("silent", "read_switches", ([5],), -64, "PRNCFG_ERR_NO_RESPONSE"),
    ("noack", "write_switches", ({5: "22222122"},), -50, "PRNCFG_ERR_PRINTER"),
    ("noack", "set_settings", ({"switch5Bit3": True},), -50, "PRNCFG_ERR_PRINTER"),
    ("garble=header", "read_switches", ([5],), -9991, "PRNCFG_ERR_BAD_RESPONSE"),
    ("garble=header", "get_settings", (), -9991, "PRNCFG_ERR_BAD_RESPONSE"),
]


@pytest.mark.parametrize("fault, method, arguments, code, name", PRINTER_FAULTS)
def test_printer_faults_raise_printer_error(connector, fault, method, arguments, code, name):
    printer = connector.open(options=[fault], timeout_ms=300)
    with pytest.raises(prncfg.PrinterError) as raised:
        getattr(printer, method)(*arguments)
    assert (raised.value.code, raised.value.name) == (code, name)
    assert raised.value.meaning and raised.value.meaning in str(raised.value)


def test_a_silent_printer_is_waited_for_once_per_reply(connector):
    # The engine reads up to 16 times per reply; waiting a whole timeout in
    # each would take 16 timeouts.
    printer = connector.open(options=["silent"], timeout_ms=300)
    assert elapsed(lambda: printer.read_switches([5])) < 8 * 0.3


class Failing:
    """Wraps a port: the named method raises (or returns `value`) the first time."""

    def __init__(self, port, method, error=None, value=None):
        self._port, self._method, self._error, self._value = port, method, error, value
        self.spent = False
        for name in ("read", "write", "write_check", "prepare"):
            if hasattr(port, name) or name == method:
                setattr(self, name, self._wrap(name))

    def _wrap(self, name):
        original = getattr(self._port, name, lambda *a: None)

        def method(*arguments):
            if name == self._method and not self.spent:
                self.spent = True
                if self._error is not None:
                    raise self._error
                return self._value
            return original(*arguments)
        return method


PORT_FAILURES = [
    ("read", OSError("cable pulled"), None, OSError),
    ("write", BrokenPipeError(), None, BrokenPipeError),
    ("prepare", RuntimeError("driver"), None, RuntimeError),
    ("write_check", ValueError("check"), None, ValueError),
    ("read", None, "00", TypeError),            # not bytes
    ("read", None, b"\0" * 129, ValueError),     # more than asked for
    ("write", None, "all", TypeError),          # not a count
    ("write", None, 10**6, ValueError),          # more than offered
]


@pytest.mark.parametrize("method, error, value, cause", PORT_FAILURES)
def test_a_port_method_that_fails_is_a_port_failure(socket_connector, method, error, value,
                                                    cause):
    printer = socket_connector.open(
        {5: "00000100"}, wrap=lambda port: Failing(port, method, error, value))
    with pytest.raises(prncfg.PrinterError) as raised:
        printer.read_switches([5])
    assert (raised.value.code, raised.value.name) == (-60, "PRNCFG_ERR_PORT")
    assert isinstance(raised.value.__cause__, cause)
    assert "The port's %s() raised %s" % (method, cause.__name__) in str(raised.value)
    # The failure was the port's, once: the next call reads normally.
    assert printer.read_switches([5]) == {5: "00000100"}


def test_an_interrupt_inside_a_port_method_is_raised_as_it_is(socket_connector):
    printer = socket_connector.open(wrap=lambda port: Failing(port, "read", KeyboardInterrupt()))
    with pytest.raises(KeyboardInterrupt):
        printer.read_switches([1])


def test_a_refusing_write_check_is_a_printer_failure(socket_connector):
    printer = socket_connector.open(wrap=lambda port: Failing(port, "write_check", value=False))
    with pytest.raises(prncfg.PrinterError) as raised:
        printer.read_switches([1])
    assert raised.value.code == -50


def test_a_busy_port_is_offered_the_bytes_again(socket_connector):
    printer = socket_connector.open({5: "00000100"},
                                    wrap=lambda port: Failing(port, "write", value=0))
    assert printer.read_switches([5]) == {5: "00000100"}


def test_a_printer_that_hangs_up_is_a_port_failure(start_sim, tmp_path):
    import socket
    simulator = start_sim()
    connection = socket.create_connection(simulator.address)
    try:
        with prncfg.Printer(prncfg.SocketPort(connection)) as printer:
            assert printer.read_switches([1]) == {1: "00000000"}
            simulator.stop()
            with pytest.raises(prncfg.PrinterError) as raised:
                printer.read_switches([1])
            assert raised.value.code == -60
            assert isinstance(raised.value.__cause__, ConnectionError)
    finally:
        connection.close()


def test_a_progress_callback_that_raises(socket_connector):
    raised = []

    def progress(percent):
        if percent == 100 and not raised:
            raised.append(percent)
            raise LookupError("screen gone")
    printer = socket_connector.open(progress=progress)
    with pytest.raises(LookupError):
        printer.write_switches({5: "22222122"})
    # The write itself was carried out.
    assert printer.read_switches([5]) == {5: "00000100"}


def test_use_after_close(connector):
    printer = connector.open()
    printer.close()
    printer.close()
    assert printer.closed
    for call in (lambda: printer.read_switches([1]), lambda: printer.write_switches({1: "0" * 8}),
                 lambda: printer.get_settings(), lambda: printer.set_settings({"switch1Bit1": True})):
        with pytest.raises(prncfg.Error, match="closed"):
            call()


def test_a_printer_cannot_be_used_from_its_own_progress_callback(socket_connector):
    seen = []

    def progress(percent):
        try:
            printer.read_switches([1])
        except prncfg.Error as error:
            seen.append(str(error))
    printer = socket_connector.open(progress=progress)
    printer.read_switches([2])
    assert seen and all("progress callback" in text for text in seen)


@needs_port_library
@pytest.mark.parametrize("uri, name", [
    ("bogus:thing", "PRNCFG_PORT_ERR_URI"),
    ("serial:/dev/prncfg-no-such-device", "PRNCFG_PORT_ERR_NOT_FOUND"),
    ("sim:?bogus=1", "PRNCFG_PORT_ERR_URI"),
    ("serial:/etc/passwd", "PRNCFG_PORT_ERR_OPEN"),
])
def test_ports_that_do_not_open(uri, name):
    with pytest.raises(prncfg.PortError) as raised:
        prncfg.open(uri)
    assert raised.value.name == name
    assert raised.value.code < 0
    assert raised.value.message and raised.value.message in str(raised.value)


@needs_port_library
def test_a_refused_connection(start_sim):
    simulator = start_sim()
    uri = simulator.uri
    simulator.stop()
    with pytest.raises(prncfg.PortError) as raised:
        prncfg.open(uri, timeout_ms=500)
    assert raised.value.name == "PRNCFG_PORT_ERR_REFUSED"


def run_python(code, **environment):
    env = dict(os.environ)
    env.update(environment)
    env = {key: value for key, value in env.items() if value is not None}
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env)


def test_a_library_that_is_not_there_is_named():
    result = run_python("import prncfg\n"
                        "try:\n"
                        "    prncfg.Printer(prncfg.SocketPort(__import__('socket').socket()))\n"
                        "except prncfg.LibraryError as error:\n"
                        "    print(error)\n",
                        PRNCFG_LIBRARY="/prncfg-nowhere/libprncfg.so.0")
    assert "PRNCFG_LIBRARY=/prncfg-nowhere/libprncfg.so.0" in result.stdout, result.stderr


def test_the_search_names_what_it_looked_for():
    result = run_python("import prncfg._library as l\n"
                        "try:\n"
                        "    l._load('prncfg-no-such-library', 'PRNCFG_NO_SUCH_LIBRARY')\n"
                        "except Exception as error:\n"
                        "    print(type(error).__name__, error)\n")
    assert result.stdout.startswith("LibraryError prncfg-no-such-library was not found"), \
        result.stderr
    assert "libprncfg-no-such-library.so.0" in result.stdout
    assert "PRNCFG_NO_SUCH_LIBRARY" in result.stdout


@needs_port_library
def test_a_printer_that_is_dropped_releases_its_port():
    # The port library holds a fixed number of ports at once; a Printer that
    # is never closed must give its port back when it is collected.
    for _ in range(80):
        printer = prncfg.open("sim:")
        assert printer.read_switches([1]) == {1: "00000000"}
        del printer


def _raise_lookup(percent):
    raise LookupError("screen gone")


class Refusing:
    """A port object whose read raises, for a Printer over a caller's own port."""

    def read(self, size, timeout_ms):
        raise OSError("cable pulled")

    def write(self, data, timeout_ms):
        return len(data)


@needs_port_library
def test_a_printer_whose_handler_or_port_raised_is_collected_unclosed():
    # A kept exception's traceback holds the frames of the call, and with
    # them the Printer: kept past the call, it pinned the Printer (and its
    # port) for good. More printers than the port library has slots are
    # dropped unclosed after their progress handler raised; each must be
    # collected, and a caller's port object with it.
    import gc
    import weakref
    for _ in range(40):
        printer = prncfg.open("sim:", progress=_raise_lookup)
        try:
            printer.read_switches([1])
        except LookupError:
            pass
        collected = weakref.ref(printer)
        del printer
        gc.collect()
        assert collected() is None
    port = Refusing()
    printer = prncfg.Printer(port)
    try:
        printer.read_switches([1])
    except prncfg.PrinterError:
        pass
    kept = weakref.ref(port)
    del printer, port
    # The first collection finalizes the Printer, which lets go of the
    # bridge; the bridge and its callbacks, a cycle, go in the next.
    gc.collect()
    gc.collect()
    assert kept() is None


class Quiet:
    """A caller's port that stays silent (waiting out each read) until told otherwise."""

    def __init__(self, port):
        self.port = port
        self.silent = True

    def read(self, size, timeout_ms):
        if self.silent:
            import time
            time.sleep(timeout_ms / 1000.0)
            return b""
        return self.port.read(size, timeout_ms)

    def write(self, data, timeout_ms):
        return self.port.write(data, timeout_ms)

    def prepare(self):
        self.port.prepare()


def _interrupt_soon():
    import signal
    import threading
    timer = threading.Timer(0.1, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    return timer


@pytest.fixture
def interruptible():
    # A program started with SIGINT ignored (a background job of a
    # non-interactive shell) never gets Python's KeyboardInterrupt handler:
    # these tests install it for their own run.
    import signal
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    yield
    signal.signal(signal.SIGINT, previous)


@needs_port_library
def test_ctrl_c_during_a_library_call_leaves_the_printer_usable(interruptible):
    # The library's wait cannot be cut short: KeyboardInterrupt comes when
    # the call returns, and the Printer is then free for the next call.
    with prncfg.open("sim:?silent", timeout_ms=scaled_ms(1500)) as printer:
        timer = _interrupt_soon()
        with pytest.raises(KeyboardInterrupt):
            printer.read_switches([5])
        timer.join()
        with pytest.raises(prncfg.PrinterError) as raised:
            printer.read_switches([5])
        assert raised.value.code == -64


def test_ctrl_c_inside_a_callers_port_leaves_the_printer_usable(interruptible, socket_connector):
    quiet = []
    printer = socket_connector.open({5: "00000100"}, timeout_ms=2000,
                                    wrap=lambda port: quiet.append(Quiet(port)) or quiet[0])
    timer = _interrupt_soon()
    with pytest.raises(KeyboardInterrupt):
        printer.read_switches([5])
    timer.join()
    quiet[0].silent = False
    assert printer.read_switches([5]) == {5: "00000100"}


def test_a_socket_port_delivers_a_partial_reply_then_the_hang_up():
    # A peer that sends part of a reply and hangs up: the bytes come at
    # once, not after the timeout, and the next read reports the hang-up.
    import socket
    import time
    ours, theirs = socket.socketpair()
    with ours:
        port = prncfg.SocketPort(ours)
        theirs.sendall(b"\x37\x21" + b"0101")
        theirs.close()
        started = time.monotonic()
        assert port.read(128, 3000) == b"\x37\x21" + b"0101"
        assert time.monotonic() - started < 1.5
        with pytest.raises(ConnectionError):
            port.read(128, 3000)
