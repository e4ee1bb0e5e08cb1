"""Printer: one engine of libprncfg over one port, as a context manager."""

import ctypes
import threading
import weakref
from typing import Any, Callable, Dict, Iterable, Mapping, Optional

from . import _generated, _library, _values, model_files
from ._bridge import PortBridge
from .errors import PortError, PrinterError, Error

ProgressHandler = Callable[[int], Any]

_OK = _generated.RESULT_CODES["PRNCFG_OK"]
_PORT_FAILURE = _generated.RESULT_CODES["PRNCFG_ERR_PORT"]
_MESSAGE_SIZE = 512


def _release(core: ctypes.CDLL, engine: ctypes.c_void_p, bridge: Optional[PortBridge],
             port_library: Optional[ctypes.CDLL], port: Optional[ctypes.c_void_p],
             keep: Any) -> None:
    # The engine goes first: the port record it points at must outlive it.
    core.Finalize(ctypes.byref(engine))
    if bridge is not None:
        bridge.close()
    if port_library is not None and port is not None:
        port_library.PrncfgPortClose(ctypes.byref(port))
    del keep


class _ProgressRelay:
    """The progress callback's target: holds the handler and the first error it raised.

    The engine's callback points here, not at the Printer, so that the
    finalizer that keeps the callback alive does not keep the Printer alive.
    """

    def __init__(self, handler: ProgressHandler) -> None:
        self.handler = handler
        self.error: Optional[BaseException] = None

    def __call__(self, percent: int, _context: Any) -> int:
        try:
            if self.error is None:
                self.handler(percent)
        except BaseException as error:  # noqa: B902 - nothing may reach the library
            self.error = error
        return 0


def _check_progress(progress: Any) -> Optional[ProgressHandler]:
    if progress is not None and not callable(progress):
        raise TypeError("progress is a callable taking the percentage, not %r" % (progress,))
    return progress


class Printer:
    """A printer reached through a port: reads and writes switches and options.

    ``Printer(port)`` works over a port object of the caller's, for a host that
    already owns its connection; :func:`prncfg.open` opens one by URI. A
    Printer is a context manager, and :meth:`close` may be called any number
    of times; a closed Printer raises :class:`prncfg.Error` on use.

    The port object has

    - ``read(size, timeout_ms) -> bytes``: wait up to ``timeout_ms`` for the
      first byte, then return what arrived (at most ``size`` bytes), ending
      early once the bytes end in 0x00 or the line has been quiet for a
      moment; ``b""`` when nothing came. ``timeout_ms`` is what is left of the
      Printer's timeout for the reply, so a silent printer is reported after
      about ``timeout_ms`` in all.
    - ``write(data, timeout_ms) -> int``: send the leading bytes of ``data``
      and return how many were taken (0 means busy: the library tries again
      after a pause).
    - optionally ``write_check()``: return False to refuse a transmission
      (a PrinterError with PRNCFG_ERR_PRINTER), and ``prepare()``: drop stale
      input before a new exchange.

    An exception raised by a port method ends the operation with a
    :class:`prncfg.PrinterError` whose code is PRNCFG_ERR_PORT (-60) and whose
    ``__cause__`` is that exception (KeyboardInterrupt and SystemExit are
    raised again as they are).

    Args:
        port: the port object.
        timeout_ms: how long a silent printer is waited for, in milliseconds.
        progress: called with each progress report of the library, 0 to 100,
            on the thread that runs the operation. An exception it raises is
            raised again once the operation has ended.

    One Printer serves one thread at a time (calls from several threads wait
    for each other); separate Printers work side by side.
    """

    def __init__(self, port: Any, timeout_ms: int = 2000,
                 progress: Optional[ProgressHandler] = None, model: Any = None) -> None:
        timeout_ms = _values.timeout(timeout_ms)
        progress = _check_progress(progress)
        self._model = None if model is None else model_files.load_model(model)
        bridge = PortBridge(port, timeout_ms)
        self._start(ctypes.pointer(bridge.record), bridge, None, None, timeout_ms, progress)

    @classmethod
    def _over_port_library(cls, uri: str, timeout_ms: int,
                           progress: Optional[ProgressHandler],
                           model: Optional[model_files.Model] = None) -> "Printer":
        port_library = _library.port()
        handle = ctypes.c_void_p()
        message = ctypes.create_string_buffer(_MESSAGE_SIZE)
        result = port_library.PrncfgPortOpen(uri.encode("utf-8"), timeout_ms,
                                             ctypes.byref(handle), message, _MESSAGE_SIZE)
        if result != _OK:
            raise PortError(result, message.value.decode("utf-8", "replace"))
        printer = cls.__new__(cls)
        printer._model = model
        try:
            printer._start(port_library.PrncfgPortRecord(handle), None, port_library, handle,
                           timeout_ms, progress)
        except BaseException:
            port_library.PrncfgPortClose(ctypes.byref(handle))
            raise
        return printer

    def _start(self, record: Any, bridge: Optional[PortBridge],
               port_library: Optional[ctypes.CDLL], port: Optional[ctypes.c_void_p],
               timeout_ms: int, progress: Optional[ProgressHandler]) -> None:
        self._lock = threading.Lock()
        self._caller: Optional[int] = None
        self._core = _library.core()
        self._bridge = bridge
        self._timeout_ms = timeout_ms
        self._progress = _ProgressRelay(progress) if progress is not None else None
        engine = ctypes.c_void_p(self._core.Initialize(record))
        if not engine.value:
            raise MemoryError("libprncfg could not create an engine")
        self._engine = engine
        callback = None
        if self._progress is not None:
            callback = _library.ProgressFunction(self._progress)
            # The context is never dereferenced, but it must not be NULL.
            self._core.RegisterCallback(engine, callback, ctypes.c_void_p(1))
        # The finalizer holds everything the engine calls into: the record,
        # the bridge with its callbacks and the progress callback.
        self._finalizer = weakref.finalize(self, _release, self._core, engine, bridge,
                                           port_library, port, (record, callback))

    @property
    def closed(self) -> bool:
        """True once :meth:`close` has been called."""
        return not self._finalizer.alive

    @property
    def timeout_ms(self) -> int:
        """How long a silent printer is waited for, in milliseconds."""
        return self._timeout_ms

    def close(self) -> None:
        """Releases the engine and closes the port that :func:`prncfg.open` opened.

        A port object given to ``Printer(port)`` is the caller's and is left
        open. Closing waits for an operation running on another thread;
        closing again does nothing.
        """
        if self._caller == threading.get_ident():
            raise Error("a Printer cannot be closed from its own progress callback")
        with self._lock:
            self._finalizer()

    def __enter__(self) -> "Printer":
        """Returns the Printer itself, for ``with``."""
        return self

    def __exit__(self, *exception: Any) -> None:
        """Closes the Printer at the end of the ``with`` block."""
        self.close()

    def __repr__(self) -> str:
        return "<prncfg.Printer %s>" % ("closed" if self.closed else "open")

    def _call(self, function: Any, *arguments: Any) -> None:
        if self._caller == threading.get_ident():
            raise Error("a Printer cannot be used from its own progress callback")
        with self._lock:
            if self.closed:
                raise Error("the printer is closed")
            self._caller = threading.get_ident()
            if self._progress is not None:
                self._progress.error = None
            if self._bridge is not None:
                self._bridge.begin()
            try:
                result = function(self._engine, *arguments)
            finally:
                self._caller = None
            failure = self._bridge.failure if self._bridge is not None else None
            progress_error = self._progress.error if self._progress is not None else None
        if failure is not None and not isinstance(failure, Exception):
            raise failure
        if failure is not None:
            if result == _OK:
                result = _PORT_FAILURE
            method = self._bridge.failed_method if self._bridge is not None else "port"
            raise PrinterError(result, "the port's %s() raised %s: %s"
                               % (method, type(failure).__name__, failure)) from failure
        if result != _OK:
            raise PrinterError(result) from progress_error
        if progress_error is not None:
            raise progress_error

    def read_switches(self, switches: Iterable[int]) -> Dict[int, str]:
        """Reads memory switches, one request each.

        Args:
            switches: switch numbers 1 to 255, e.g. ``[1, 5, 8]`` or ``range(1, 9)``.

        Returns:
            Each switch's bits as the utility prints them, 8 characters ``0``
            or ``1``, bit 8 first: ``{5: "00000100"}`` has bit 3 on.

        Raises:
            TypeError, ValueError: a switch is not a number from 1 to 255
                (nothing is sent).
            PrinterError: the library's result, e.g. PRNCFG_ERR_NO_RESPONSE.
        """
        numbers = _values.switch_numbers(switches)
        records = (_library.MemorySwitchRecord * len(numbers))()
        for record, number in zip(records, numbers):
            record.number = number
        self._call(self._core.GetMemorySwitchSettings, len(numbers), records)
        return {record.number: _values.bits_text(record.bits) for record in records}

    def write_switches(self, switches: Mapping[int, str]) -> None:
        """Writes memory switches in one set command.

        Args:
            switches: switch number to 8 characters, bit 8 first: ``0`` or
                ``1`` sets a bit, ``2`` leaves it as it is, so
                ``{5: "22222122"}`` sets bit 3 of switch 5 alone.

        Raises:
            TypeError, ValueError: a number or bit string is not of that form
                (nothing is sent).
            PrinterError: e.g. PRNCFG_ERR_PRINTER when the printer does not
                acknowledge user setting mode.
        """
        writes = _values.switch_writes(switches)
        records = (_library.MemorySwitchRecord * len(writes))()
        for record, (number, bits) in zip(records, writes):
            record.number = number
            for index, value in enumerate(bits):
                record.bits[index] = value
        self._call(self._core.SetMemorySwitchSettings, len(writes), records)

    def get_settings(self, names: Optional[Iterable[str]] = None) -> Dict[str, bool]:
        """Reads printer options by name.

        Args:
            names: option names as in the utility's ``settings`` command, e.g.
                ``["switch5Bit3"]``; None reads all sixteen.

        Returns:
            Name to True (on) or False (off), in the order asked for.

        Raises:
            TypeError, ValueError: an unknown name (the error suggests the
                nearest one); nothing is sent.
            PrinterError: the library's result.
        """
        chosen = _values.option_names(names)
        setting = _library.PrinterSetting()
        setting.selectMask = _values.select_mask(chosen)
        self._call(self._core.GetPrinterSetting, ctypes.byref(setting))
        return {name: bool(getattr(setting, name)) for name in chosen}

    def set_settings(self, values: Mapping[str, bool], skip_enter: bool = False,
                     skip_exit: bool = False) -> None:
        """Writes printer options in one set command; other bits are left as they are.

        Args:
            values: option name to True (on) or False (off).
            skip_enter: send no command entering user setting mode (the
                printer is in it already).
            skip_exit: send no command ending user setting mode.

        Raises:
            TypeError, ValueError: an unknown name or a value that is not a
                bool; nothing is sent.
            PrinterError: the library's result.
        """
        checked = _values.option_values(values)
        setting = _library.PrinterSetting()
        setting.selectMask = _values.select_mask(checked)
        setting.skipEnter = _values.flag("skip_enter", skip_enter)
        setting.skipExit = _values.flag("skip_exit", skip_exit)
        for name, value in checked.items():
            setattr(setting, name, int(value))
        self._call(self._core.SetPrinterSetting, ctypes.byref(setting))


    @property
    def model(self) -> Optional["model_files.Model"]:
        """The model the Printer was opened with, or None."""
        return _fields_of(self)

    def get_fields(self, names: Optional[Iterable[str]] = None) -> Dict[str, str]:
        """Reads the model's fields by name.

        Args:
            names: field names of the model, e.g. ``["paperWidth"]``; None
                reads every field.

        Returns:
            Name to value as the model names it, e.g. ``{"paperWidth": "80 mm"}``;
            a bit pattern no choice names is ``"unknown (DIGITS)"``.

        Raises:
            ValueError: no model, or a name the model does not have (the
                error suggests the nearest); nothing is sent.
            PrinterError: the library's result.
        """
        fields = model_files.field_names(_fields_of(self), names)
        switches = self.read_switches(sorted({field.switch for field in fields}))
        return model_files.read_fields(fields, switches)

    def set_fields(self, values: Mapping[str, str]) -> None:
        """Writes fields in one set command; every other bit is left as it is.

        Args:
            values: field name to one of its values, as the model spells it,
                e.g. ``{"paperWidth": "58 mm", "buzzer": "on"}``.

        Raises:
            TypeError, ValueError: no model, an unknown field, a value the
                field does not take (the message lists its values), or a
                read-only field; nothing is sent.
            PrinterError: the library's result.
        """
        self.write_switches(model_files.field_writes(_fields_of(self), values))

def _fields_of(printer: Printer) -> Any:
    return getattr(printer, "_model", None)


def open(uri: str, timeout_ms: int = 2000,
         progress: Optional[ProgressHandler] = None, model: Any = None) -> Printer:
    """Opens the printer that a port URI names, as ``prncfg --port`` does.

    Args:
        uri: ``sim:[STATEFILE][?OPTIONS]``, ``serial:DEVICE[?baud=N]``,
            ``usblp:DEVICE`` or ``tcp:HOST[:PORT]``.
        timeout_ms: how long a silent printer is waited for, in milliseconds;
            a TCP connection must also be made within it.
        progress: called with each progress report, 0 to 100.
        model: the printer's model, for :meth:`Printer.get_fields` and
            :meth:`Printer.set_fields`: a model id on the model search path,
            a model file's path, or a :class:`prncfg.model_files.Model`.

    Returns:
        An open :class:`Printer`; use it in a ``with`` block or close it.

    Raises:
        TypeError, ValueError: a bad argument.
        ModelError: the model file is refused (the file, the field and the
            reason), or no model folder holds the id; the port is not opened.
        PortError: the port could not be opened (its code and message).
        LibraryError: libprncfg or libprncfg-port was not found.
    """
    if not isinstance(uri, str):
        raise TypeError("uri is a str such as 'tcp:192.168.1.50', not %s" % type(uri).__name__)
    if "\0" in uri:
        raise ValueError("uri holds a NUL character")
    timeout_ms = _values.timeout(timeout_ms)
    progress = _check_progress(progress)
    chosen = None if model is None else model_files.load_model(model)
    return Printer._over_port_library(uri, timeout_ms, progress, chosen)
