"""Ready port objects for Printer: a pyserial Serial and a connected socket.

Both wait as the utility's own ports do: a read waits for its first byte up
to the timeout it is given, then collects until the bytes end in 0x00 (the
last byte of every reply of the printer, so a reply costs no pause), until
the line has been quiet for a short gap (one and a half character times on a
serial line, 2 ms on a socket, so that a paced reply arrives in a few reads),
until the buffer is full, or until one timeout has passed since the first
byte. prepare() drops whatever stale input is waiting before an exchange.
"""

from __future__ import annotations

import select
import time

TYPE_CHECKING = False
if TYPE_CHECKING:
    import socket
    from typing import Any, Optional

# A socket delivers a reply in one or a few bursts; this joins the bursts.
_PACKET_GAP = 0.002
# A device still sending after this long while stale input is dropped is not
# waiting for a command.
_DISCARD_LIMIT = 1.0


def _quiet_gap(baud: int) -> float:
    """One and a half character times (start, 8 data and stop bits), at least 1 ms."""
    return max(15.0 / baud if baud > 0 else 0.0, 0.001)


class SocketPort:
    """A port over a connected stream socket, e.g. to a printer's raw TCP port 9100.

    The socket stays the caller's: closing the Printer does not close it.
    A TCP socket is given TCP_NODELAY, so that each command leaves at once.

    Args:
        sock: a connected ``socket.socket`` (SOCK_STREAM).
    """

    def __init__(self, sock: socket.socket) -> None:
        # Imported here: a program that passes a socket has it loaded already,
        # and one that does not pays nothing for it at import.
        import socket

        if not isinstance(sock, socket.socket):
            raise TypeError("SocketPort takes a socket.socket, not %s" % type(sock).__name__)
        self._socket = sock
        self._hung_up = False
        if sock.family in (socket.AF_INET, socket.AF_INET6) and sock.type == socket.SOCK_STREAM:
            # A request follows the preparation command without a reply in
            # between; with Nagle's algorithm it would wait for the peer's
            # delayed acknowledgement, some 40 ms per operation.
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def _readable(self, wait: float) -> bool:
        ready, _, _ = select.select([self._socket], [], [], max(0.0, wait))
        return bool(ready)

    def _receive(self, size: int) -> bytes:
        data = self._socket.recv(size)
        if not data:
            self._hung_up = True
        return data

    def read(self, size: int, timeout_ms: int) -> bytes:
        """Up to size bytes of a reply; b"" when none came within timeout_ms."""
        if self._hung_up:
            raise ConnectionError("the printer closed the connection")
        if not self._readable(timeout_ms / 1000.0):
            return b""
        data = bytearray(self._receive(size))
        if not data:
            raise ConnectionError("the printer closed the connection")
        collect_until = time.monotonic() + timeout_ms / 1000.0
        # A hang-up after some bytes delivers those first; the next read reports it.
        while len(data) < size and data[-1] != 0 and not self._hung_up:
            now = time.monotonic()
            if now >= collect_until or not self._readable(min(_PACKET_GAP, collect_until - now)):
                break
            data += self._receive(size - len(data))
        return bytes(data)

    def write(self, data: bytes, timeout_ms: int) -> int:
        """Sends what the socket takes now; 0 when it takes nothing within timeout_ms."""
        _, ready, _ = select.select([], [self._socket], [], timeout_ms / 1000.0)
        if not ready:
            return 0
        return self._socket.send(data)

    def prepare(self) -> None:
        """Drops the bytes that are waiting, so that a late reply is not taken for the next one."""
        started = time.monotonic()
        while not self._hung_up and self._readable(0.0):
            if not self._receive(4096):
                break
            if time.monotonic() - started > _DISCARD_LIMIT:
                raise ConnectionError("the peer kept sending without a pause; it does not behave "
                                      "like a printer waiting for a command")


class SerialPort:
    """A port over an open pyserial ``serial.Serial``, 8N1 at the printer's speed.

    The port takes over the Serial's read timing: it sets ``timeout`` to 0
    (reads return what is there) and waits itself. The Serial stays the
    caller's: closing the Printer does not close it.

    Args:
        serial: an open ``serial.Serial`` (or another pyserial port object).
    """

    def __init__(self, serial: Any) -> None:
        for name in ("read", "write", "reset_input_buffer", "baudrate"):
            if not hasattr(serial, name):
                raise TypeError("SerialPort takes a pyserial Serial; %s has no %s"
                                % (type(serial).__name__, name))
        self._serial = serial
        self._descriptor: Optional[int] = None
        try:
            self._descriptor = serial.fileno()
        except (AttributeError, OSError, ValueError, NotImplementedError):
            self._descriptor = None  # Windows and URL ports: pyserial waits instead
        if self._descriptor is not None:
            serial.timeout = 0

    def _read_some(self, size: int, wait: float) -> bytes:
        if self._descriptor is not None:
            ready, _, _ = select.select([self._descriptor], [], [], max(0.0, wait))
            return self._serial.read(size) if ready else b""
        self._serial.timeout = max(0.0, wait)
        first = self._serial.read(1)
        if not first or size == 1:
            return first
        self._serial.timeout = 0
        return first + self._serial.read(size - 1)

    def read(self, size: int, timeout_ms: int) -> bytes:
        """Up to size bytes of a reply; b"" when none came within timeout_ms."""
        data = bytearray(self._read_some(size, timeout_ms / 1000.0))
        if not data:
            return b""
        gap = _quiet_gap(self._serial.baudrate)
        collect_until = time.monotonic() + timeout_ms / 1000.0
        while len(data) < size and data[-1] != 0:
            now = time.monotonic()
            if now >= collect_until:
                break
            piece = self._read_some(size - len(data), min(gap, collect_until - now))
            if not piece:
                break
            data += piece
        return bytes(data)

    def write(self, data: bytes, timeout_ms: int) -> int:
        """Writes data; returns the number of bytes the driver took."""
        taken = self._serial.write(data)
        return len(data) if taken is None else int(taken)

    def prepare(self) -> None:
        """Empties the driver's input buffer and drops what is still arriving."""
        self._serial.reset_input_buffer()
        started = time.monotonic()
        while self._read_some(4096, 0.0):
            if time.monotonic() - started > _DISCARD_LIMIT:
                raise ConnectionError("the line kept sending without a pause; it does not behave "
                                      "like a printer waiting for a command")
