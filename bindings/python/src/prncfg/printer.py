"""Printer: one engine of libprncfg over one port, as a context manager."""

from __future__ import annotations

import _thread
import ctypes
import weakref

from . import _generated, _library, _values, model_files
from ._bridge import PortBridge
from .errors import Error, PortError, PrinterError, ReadBackError

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, Dict, Iterable, List, Mapping, Optional, Tuple

    ProgressHandler = Callable[[int], Any]

_OK = _generated.RESULT_CODES["PRNCFG_OK"]
_NO_RESPONSE = _generated.RESULT_CODES["PRNCFG_ERR_NO_RESPONSE"]
_KEEP = _generated.CONSTANTS["PRNCFG_BIT_KEEP"]
_MESSAGE_SIZE = 512
# A write reports 0, 20, 40, 60, 80 and 100: 60 once the printer has
# acknowledged user setting mode (the set command follows at once), 100 once
# the mode was ended.
_USER_MODE_ENTERED = 60
_USER_MODE_ENDED = 100

_WRITE_NOT_HELD = ("The printer did not take the write: read back, its switches do not hold "
                   "the bits sent (bits 8..1, 2 = left as it was).")
_SETTINGS_NOT_HELD = ("The printer did not take the settings: read back, their switches do not "
                      "hold the bits sent (bits 8..1, 2 = left as it was).")


def _release(core: ctypes.CDLL, engine: ctypes.c_void_p, bridge: Optional[PortBridge],
             port_library: Optional[ctypes.CDLL], port: Optional[ctypes.c_void_p],
             record: Any) -> None:
    # The engine goes first: the port record it points at must outlive it.
    # The progress callback is not kept here: Finalize reports no progress,
    # and keeping it would keep the caller's handler (and whatever it holds)
    # alive for as long as the engine.
    core.Finalize(ctypes.byref(engine))
    if bridge is not None:
        bridge.close()
    if port_library is not None and port is not None:
        port_library.PrncfgPortClose(ctypes.byref(port))
    del record


class _ProgressRelay:
    """The progress callback's target: the last report, the handler and the first error it raised.

    The engine's callback points here, not at the Printer, so that nothing
    the engine calls keeps the Printer alive. The last report tells how far a
    write came, for the failure flags.
    """

    def __init__(self, handler: Optional[ProgressHandler]) -> None:
        self.handler = handler
        self.last = -1
        self.error: Optional[BaseException] = None

    def __call__(self, percent: int, _context: Any) -> int:
        self.last = percent
        try:
            if self.handler is not None and self.error is None:
                self.handler(percent)
        except BaseException as error:  # noqa: B902 - nothing may reach the library
            self.error = error
        return 0


class _Outcome:
    """What one library call left: its result, how far it came and what failed on the way."""

    def __init__(self, result: int, last: int, port_failure: Optional[BaseException],
                 method: str, progress_error: Optional[BaseException]) -> None:
        self.result = result
        self.last = last
        self.port_failure = port_failure
        self.method = method
        self.progress_error = progress_error

    @property
    def failed(self) -> bool:
        # A port method that raised makes the bridge fail every later port
        # call of the operation, so the library's result is a failure then too.
        return self.result != _OK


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
        timeout_ms: how long a silent printer is waited for, 1 to 600000
            milliseconds.
        progress: called with each progress report of the library, 0 to 100,
            on the thread that runs the operation. An exception it raises is
            raised again once the operation (a write with its read-back) has
            ended.

    Every argument is checked before anything is sent, and every write is
    read back, as the utility does (docs/bindings.md, the contract every
    binding keeps). One Printer serves one thread at a time (calls from several threads wait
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
        self._lock = _thread.allocate_lock()
        self._caller: Optional[int] = None
        self._core = _library.core()
        self._bridge = bridge
        self._timeout_ms = timeout_ms
        # Registered whether or not the caller gave a handler: the last
        # report says how far a failed write came.
        self._progress = _ProgressRelay(progress)
        engine = ctypes.c_void_p(self._core.Initialize(record))
        if not engine.value:
            raise MemoryError("libprncfg could not create an engine")
        self._engine = engine
        self._callback = _library.ProgressFunction(self._progress)
        # The context is never dereferenced, but it must not be NULL.
        self._core.RegisterCallback(engine, self._callback, ctypes.c_void_p(1))
        # The finalizer holds what the engine needs until it is finalized:
        # the record and the bridge with its port callbacks.
        self._finalizer = weakref.finalize(self, _release, self._core, engine, bridge,
                                           port_library, port, record)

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
        if self._caller == _thread.get_ident():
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

    def _run(self, function: Any, *arguments: Any) -> _Outcome:
        """One library call; what it left, with the stored failures taken out.

        The failures are not kept past the call: a kept exception's traceback
        holds the frames of this call, and with them the Printer, which would
        then never be collected (nor its port closed).
        """
        if self._caller == _thread.get_ident():
            raise Error("a Printer cannot be used from its own progress callback")
        with self._lock:
            if self.closed:
                raise Error("the printer is closed")
            self._caller = _thread.get_ident()
            self._progress.error = None
            self._progress.last = -1
            if self._bridge is not None:
                self._bridge.begin()
            try:
                result = function(self._engine, *arguments)
            finally:
                self._caller = None
            failure, method = (None, "")
            if self._bridge is not None:
                failure, method = self._bridge.take_failure()
            outcome = _Outcome(result, self._progress.last, failure, method, self._progress.error)
            self._progress.error = None
        if failure is not None and not isinstance(failure, Exception):
            # KeyboardInterrupt, SystemExit: raised again as they are.
            raise failure
        return outcome

    def _check(self, outcome: _Outcome, write: bool = False, detail: Optional[str] = None,
               read_back: bool = False,
               partial: Optional[Dict[int, str]] = None) -> Optional[BaseException]:
        """Raises for a failed call, with the flags the utility computes from the progress.

        After a call that succeeded, gives what the progress handler raised,
        for the method to raise once its whole operation (a write and its
        read-back) has ended.
        """
        if outcome.failed:
            raise self._failure(outcome, write, detail, read_back, partial)
        return outcome.progress_error

    @staticmethod
    def _failure(outcome: _Outcome, write: bool = False, detail: Optional[str] = None,
                 read_back: bool = False,
                 partial: Optional[Dict[int, str]] = None) -> PrinterError:
        """The error of a failed call, with the flags the utility computes from the progress."""
        # A write that failed after the printer acknowledged user setting
        # mode may have had its set command sent, and left the printer in the
        # mode unless the mode was ended.
        entered = write and outcome.last >= _USER_MODE_ENTERED
        in_user_mode = entered and outcome.last < _USER_MODE_ENDED
        if outcome.port_failure is not None:
            detail = ("The port's %s() raised %s: %s." % (outcome.method,
                                                         type(outcome.port_failure).__name__,
                                                         outcome.port_failure)
                      + (" " + detail if detail else ""))
        error = PrinterError(outcome.result, detail, may_have_changed=entered or read_back,
                             may_be_in_user_setting_mode=in_user_mode, partial=partial,
                             read=not write)
        # As `raise error from cause`: the port's or the handler's exception.
        error.__cause__ = outcome.port_failure or outcome.progress_error
        error.__suppress_context__ = True
        return error

    def _read(self, numbers: List[int], written: Optional[str] = None
              ) -> Tuple[Dict[int, str], Optional[BaseException]]:
        """Reads the switches, and gives what the progress handler raised.

        `written` names the write this read checks, if any.
        """
        records = (_library.MemorySwitchRecord * len(numbers))()
        for record, number in zip(records, numbers):
            record.number = number
            for index in range(8):
                # Unread records keep these, so a failure shows where it stopped.
                record.bits[index] = _KEEP
        outcome = self._run(self._core.GetMemorySwitchSettings, len(numbers), records)
        if not outcome.failed:
            return ({record.number: _values.bits_text(record.bits) for record in records},
                    self._check(outcome))
        partial: Dict[int, str] = {}
        for record in records:
            if record.bits[0] == _KEEP:
                break
            partial[record.number] = _values.bits_text(record.bits)
        missing = numbers[len(partial)] if len(partial) < len(numbers) else None
        detail = None
        if outcome.result == _NO_RESPONSE and missing is not None and written is not None:
            detail = ("%s was sent; switch %d gave no answer when read back, so the printer may "
                      "not have it." % (written, missing))
        elif outcome.result == _NO_RESPONSE and missing is not None and partial:
            detail = ("The printer answered for switch %d but not for switch %d, so it may not "
                      "have that switch." % (numbers[len(partial) - 1], missing))
        elif written is not None:
            detail = ("%s was sent, but the printer's reply to the read-back could not be read, "
                      "so what it holds now is unknown." % written)
        raise self._failure(outcome, detail=detail, read_back=written is not None, partial=partial)

    def _verify(self, writes: List[Tuple[int, List[int]]], what: str, lead: str,
                handler_error: Optional[BaseException]) -> None:
        """Reads the written switches back; raises ReadBackError for one that holds other bits.

        Then raises what the progress handler raised during the write or the read-back.
        """
        held, read_error = self._read([number for number, _ in writes], written=what)
        handler_error = handler_error or read_error
        not_held: List[Tuple[int, str, str]] = []
        for number, bits in writes:
            sent = _values.bits_text(bits)
            if any(want != "2" and want != have for want, have in zip(sent, held[number])):
                not_held.append((number, sent, held[number]))
        if not_held:
            number, sent, have = not_held[0]
            sentences = "".join(" Switch %d holds %s where %s was sent." % (n, h, s)
                                for n, s, h in not_held)
            raise ReadBackError(lead + sentences, number, sent, have)
        if handler_error is not None:
            raise handler_error

    def read_switches(self, switches: Optional[Iterable[int]] = None) -> Dict[int, str]:
        """Reads memory switches, one request each, in the order given.

        Args:
            switches: switch numbers 1 to 255, each once, e.g. ``[1, 5, 8]`` or
                ``range(1, 9)``; None (the default) reads switches 1 to 8.

        Returns:
            Each switch's bits as the utility prints them, 8 characters ``0``
            or ``1``, bit 8 first: ``{5: "00000100"}`` has bit 3 on.

        Raises:
            TypeError, ValueError: a switch is not a number from 1 to 255, or
                is given twice (nothing is sent).
            PrinterError: the library's result, e.g. PRNCFG_ERR_NO_RESPONSE;
                ``partial`` holds the switches read before it stopped.
        """
        bits, handler_error = self._read(_values.switch_numbers(switches))
        if handler_error is not None:
            raise handler_error
        return bits

    def write_switches(self, switches: Mapping[int, str], verify: bool = True) -> None:
        """Writes memory switches in one set command, then reads them back.

        Args:
            switches: switch number to 8 characters, bit 8 first: ``0`` or
                ``1`` sets a bit, ``2`` leaves it as it is, so
                ``{5: "22222122"}`` sets bit 3 of switch 5 alone. A switch
                whose every bit is ``2`` is not written; when none is left,
                nothing is sent.
            verify: read the switches back and raise ReadBackError when the
                printer holds other bits (the default); False skips it.

        Raises:
            TypeError, ValueError: a number or bit string is not of that form
                (nothing is sent).
            PrinterError: e.g. PRNCFG_ERR_PRINTER when the printer does not
                acknowledge user setting mode; see ``may_have_changed`` and
                ``may_be_in_user_setting_mode``.
            ReadBackError: the printer does not hold what was sent.
        """
        writes = _values.switch_writes(switches)
        verify = _values.flag("verify", verify)
        writes = [(number, bits) for number, bits in writes if any(b != _KEEP for b in bits)]
        if not writes:
            return
        records = (_library.MemorySwitchRecord * len(writes))()
        for record, (number, bits) in zip(records, writes):
            record.number = number
            for index, value in enumerate(bits):
                record.bits[index] = value
        handler_error = self._check(
            self._run(self._core.SetMemorySwitchSettings, len(writes), records), write=True)
        if verify:
            names = ", ".join(str(number) for number, _ in writes)
            self._verify(writes, "The write of switch%s %s" % ("es" if len(writes) > 1 else "",
                                                              names), _WRITE_NOT_HELD, handler_error)
        elif handler_error is not None:
            raise handler_error

    def get_settings(self, names: Optional[Iterable[str]] = None) -> Dict[str, bool]:
        """Reads printer options by name.

        Args:
            names: option names as in the utility's ``settings`` command, each
                once, e.g. ``["switch5Bit3"]``; None reads all sixteen, in the
                order of :data:`prncfg.OPTION_NAMES`.

        Returns:
            Name to True (on) or False (off), in the order asked for.

        Raises:
            TypeError, ValueError: an unknown name (the error suggests the
                nearest one) or one given twice; nothing is sent.
            PrinterError: the library's result.
        """
        chosen = _values.option_names(names)
        setting = _library.PrinterSetting()
        setting.selectMask = _values.select_mask(chosen)
        handler_error = self._check(self._run(self._core.GetPrinterSetting, ctypes.byref(setting)))
        if handler_error is not None:
            raise handler_error
        return {name: bool(getattr(setting, name)) for name in chosen}

    def set_settings(self, values: Mapping[str, bool], skip_enter: bool = False,
                     skip_exit: bool = False, verify: bool = True) -> None:
        """Writes printer options in one set command; other bits are left as they are.

        Args:
            values: option name to True (on) or False (off).
            skip_enter: send no command entering user setting mode (the
                printer is in it already).
            skip_exit: send no command ending user setting mode; the printer
                stays in it, and nothing is read back.
            verify: read the options' switches back and raise ReadBackError
                when the printer holds other bits (the default); False skips it.

        Raises:
            TypeError, ValueError: an unknown name, a value that is not a
                bool, or two options of one bit that ask for different values
                of it; nothing is sent.
            PrinterError: the library's result, with the failure flags.
            ReadBackError: the printer does not hold what was sent.
        """
        checked = _values.option_values(values)
        skip_enter = _values.flag("skip_enter", skip_enter)
        skip_exit = _values.flag("skip_exit", skip_exit)
        verify = _values.flag("verify", verify)
        setting = _library.PrinterSetting()
        setting.selectMask = _values.select_mask(checked)
        setting.skipEnter = skip_enter
        setting.skipExit = skip_exit
        for name, value in checked.items():
            setattr(setting, name, int(value))
        handler_error = self._check(self._run(self._core.SetPrinterSetting, ctypes.byref(setting)),
                                    write=True)
        if verify and not skip_exit:
            bits_of: Dict[int, List[int]] = {}
            for name, value in checked.items():
                number, bit = _values.option_place(name)
                bits_of.setdefault(number, [_KEEP] * 8)[bit - 1] = _values.bit_value(name, value)
            self._verify(sorted(bits_of.items()), "The write of the settings", _SETTINGS_NOT_HELD,
                         handler_error)
        elif handler_error is not None:
            raise handler_error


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
        timeout_ms: how long a silent printer is waited for, 1 to 600000
            milliseconds; a TCP connection must also be made within it.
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
        raise ValueError("a port URI cannot hold a NUL character")
    timeout_ms = _values.timeout(timeout_ms)
    progress = _check_progress(progress)
    chosen = None if model is None else model_files.load_model(model)
    return Printer._over_port_library(uri, timeout_ms, progress, chosen)
