"""A Python port object as the PortInterface record the engine calls.

The port functions of the record take no context, so each bridge makes its
own four ctypes callbacks, bound to its own port object: every Printer's
record points at functions of its own. The callbacks live as long as the
bridge, and the Printer keeps the bridge until the engine is finalized.

No exception may cross into the library: a callback catches whatever the
port object raises, keeps the first one for the Printer to chain to its
PrinterError, and answers a port failure. After a failure the bridge answers
every call with that failure until the next operation starts, so a failed
prepare() (whose status the library does not use) ends the operation as well.
"""

from __future__ import annotations

import ctypes
import time

from . import _generated
from ._library import (CheckFunction, PortInterface, PrepareFunction, ReadFunction,
                       WriteFunction)

_STATUS = _generated.PORT_STATUSES
_OK = _STATUS["PRNCFG_PORT_OK"]
_NO_DATA = _STATUS["PRNCFG_PORT_NO_DATA"]
_BUSY = _STATUS["PRNCFG_PORT_BUSY"]
_FAILURE = _STATUS["PRNCFG_PORT_IO_ERROR"]
_REFUSED = _STATUS["PRNCFG_PORT_REFUSED_FIRST"]

_BYTES = (bytes, bytearray, memoryview)

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, Optional, Tuple


def _address(function: Any) -> int:
    return ctypes.cast(function, ctypes.c_void_p).value or 0


class PortBridge:
    """Holds a port object, its callbacks and the record that points at them."""

    def __init__(self, port: Any, timeout_ms: int) -> None:
        read = getattr(port, "read", None)
        write = getattr(port, "write", None)
        if not callable(read) or not callable(write):
            raise TypeError("a port needs read(size, timeout_ms) and write(data, timeout_ms) "
                            "methods; got %s" % type(port).__name__)
        check = getattr(port, "write_check", None)
        prepare = getattr(port, "prepare", None)
        for name, method in (("write_check", check), ("prepare", prepare)):
            if method is not None and not callable(method):
                raise TypeError("the port's %s is not callable" % name)
        self._read: Callable[[int, int], Any] = read
        self._write: Callable[[bytes, int], Any] = write
        self._check: Optional[Callable[[], Any]] = check
        self._prepare: Optional[Callable[[], Any]] = prepare
        self._timeout_ms = timeout_ms
        self._deadline = 0.0
        self.failure: Optional[BaseException] = None
        self.failed_method = ""
        # The callbacks are members so that they live as long as the record.
        self._callbacks = (ReadFunction(self._on_read), WriteFunction(self._on_write),
                           CheckFunction(self._on_check), PrepareFunction(self._on_prepare))
        self.record = PortInterface()
        self.record.handle = 1
        self.record.read = _address(self._callbacks[0])
        self.record.write = _address(self._callbacks[1])
        self.record.writeCheck = _address(self._callbacks[2])
        self.record.prepareHook = _address(self._callbacks[3])

    def begin(self) -> None:
        """Starts an operation: no failure yet, a whole timeout to wait."""
        self.failure = None
        self._restart()

    def take_failure(self) -> Tuple[Optional[BaseException], str]:
        """The first exception a port method raised in this operation, and that method's name.

        The bridge forgets it: kept, its traceback would hold the frames of
        the operation, and with them the Printer and the caller's port.
        """
        failure, method = self.failure, self.failed_method
        self.failure, self.failed_method = None, ""
        return failure, method

    def close(self) -> None:
        """A handle word of 0: the engine calls neither read nor write again."""
        self.record.handle = 0

    def _restart(self) -> None:
        # Every write, discard and delivery gives the printer a whole timeout
        # again; a read waits only for what is left of it, so a silent printer
        # is reported after about one timeout, not one per read the engine makes.
        self._deadline = time.monotonic() + self._timeout_ms / 1000.0

    def _remaining_ms(self) -> int:
        return max(0, int((self._deadline - time.monotonic()) * 1000.0 + 0.999))

    def _fail(self, method: str, error: BaseException) -> int:
        if self.failure is None:
            self.failure = error
            self.failed_method = method
        return _FAILURE

    def _on_read(self, buffer: Any, size: int, received: Any, _timeout: int) -> int:
        received[0] = 0
        if self.failure is not None:
            return _FAILURE
        try:
            data = self._read(size, self._remaining_ms())
            if not isinstance(data, _BYTES):
                raise TypeError("the port's read() returned %s, not bytes" % type(data).__name__)
            data = bytes(data)
            if len(data) > size:
                raise ValueError("the port's read() returned %d bytes, more than the %d asked for"
                                 % (len(data), size))
            if not data:
                return _NO_DATA
            ctypes.memmove(buffer, data, len(data))
            received[0] = len(data)
            self._restart()
            return _OK
        except BaseException as error:  # noqa: B902 - nothing may reach the library
            return self._fail("read", error)

    def _on_write(self, buffer: Any, size: int, written: Any, _timeout: int) -> int:
        written[0] = 0
        if self.failure is not None:
            return _FAILURE
        try:
            taken = self._write(ctypes.string_at(buffer, size), self._timeout_ms)
            if isinstance(taken, bool) or not isinstance(taken, int):
                raise TypeError("the port's write() returned %s, not the number of bytes taken"
                                % type(taken).__name__)
            if taken < 0 or taken > size:
                raise ValueError("the port's write() took %d of %d bytes" % (taken, size))
            written[0] = taken
            if taken == 0:
                return _BUSY
            self._restart()
            return _OK
        except BaseException as error:  # noqa: B902
            return self._fail("write", error)

    def _on_check(self) -> int:
        if self.failure is not None:
            return _FAILURE
        if self._check is None:
            return _OK
        try:
            # None or a true value lets the transmission start; False refuses it.
            return _REFUSED if self._check() is False else _OK
        except BaseException as error:  # noqa: B902
            return self._fail("write_check", error)

    def _on_prepare(self) -> int:
        if self.failure is not None:
            return _FAILURE
        try:
            if self._prepare is not None:
                self._prepare()
            self._restart()
            return _OK
        except BaseException as error:  # noqa: B902
            return self._fail("prepare", error)
