"""The exceptions of the binding, with the texts of the library's result table."""

from __future__ import annotations

from . import _generated

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Dict, Optional, Tuple

_RESULTS: Dict[int, Tuple[str, str, str]] = {
    code: (name, meaning, cause) for code, name, meaning, cause in _generated.RESULTS
}
_PORT_RESULTS: Dict[int, Tuple[str, str]] = {
    code: (name, meaning) for code, name, meaning in _generated.PORT_ERRORS
}

#: The sentence of the utility for a write that failed between entering and
#: ending user setting mode.
STILL_IN_USER_SETTING_MODE = ("The printer may still be in user setting mode; switch it off and "
                              "on before using it.")
_READ_REFUSED = "The printer did not take the read request: it stayed busy"


class Error(Exception):
    """The base of every error this package raises but ValueError and TypeError."""


class LibraryError(Error):
    """libprncfg or libprncfg-port could not be found or loaded."""


class PortError(Error):
    """The port could not be opened.

    Attributes:
        code: the PRNCFG_PORT_ERR_* result of PrncfgPortOpen (a negative number).
        name: that result's name, e.g. ``"PRNCFG_PORT_ERR_NOT_FOUND"``.
        message: the port library's sentence saying what happened and what to do.
    """

    def __init__(self, code: int, message: str) -> None:
        self.code = code
        name, meaning = _PORT_RESULTS.get(code, ("unknown", "The port could not be opened"))
        self.name = name
        self.message = message or meaning
        super().__init__("%s (%s, %d)" % (self.message, self.name, code))


class PrinterError(Error):
    """A library call failed, or a write did not take.

    Attributes:
        code: the result, e.g. -64 (None for a :class:`ReadBackError`).
        name: its name in prncfg.h, e.g. ``"PRNCFG_ERR_NO_RESPONSE"``.
        meaning: one line saying what it means, e.g. ``"The printer did not answer"``.
        cause: what it points at: ``"printer"``, ``"port"``, ``"memory"``,
            ``"request"``, ``"host"``, ``"library"`` or ``"unknown"``.
        may_have_changed: True when the failure came after the printer had
            acknowledged user setting mode, so the set command may have been
            sent, or in a write's read-back.
        may_be_in_user_setting_mode: True when a write failed between entering
            and ending user setting mode; the printer may need switching off
            and on.
        partial: the switches read before a read stopped, number to bits
            (empty when none was).

    When a method of the host's port raised, the result is the port failure
    (PRNCFG_ERR_PORT) and the exception is chained as ``__cause__``.
    """

    def __init__(self, code: Optional[int], detail: Optional[str] = None, *,
                 may_have_changed: bool = False, may_be_in_user_setting_mode: bool = False,
                 partial: Optional[Dict[int, str]] = None, read: bool = False) -> None:
        self.code = code
        self.may_have_changed = may_have_changed
        self.may_be_in_user_setting_mode = may_be_in_user_setting_mode
        self.partial: Dict[int, str] = dict(partial or {})
        if code is None:
            self.name, self.cause = "readback", "printer"
            self.meaning = "The printer did not take the write"
            text = detail or self.meaning
        else:
            self.name, self.meaning, self.cause = _RESULTS.get(code, _generated.UNKNOWN_RESULT)
            # The table's meaning of -50 covers both ways a write is refused;
            # a read has only the one.
            said = (_READ_REFUSED if read and self.name == "PRNCFG_ERR_PRINTER"
                    else self.meaning)
            text = "%s (%s, %d)." % (said, self.name, code)
            if detail:
                text += " " + detail
        if may_be_in_user_setting_mode:
            text += " " + STILL_IN_USER_SETTING_MODE
        super().__init__(text)


class ReadBackError(PrinterError):
    """A write was sent, but the switches read back do not hold the bits sent.

    ``code`` is None and ``name`` ``"readback"``; ``may_have_changed`` is True.

    Attributes:
        switch: the first switch that does not hold what was sent.
        sent: the bits sent to it, bit 8 first (``2`` where a bit was left).
        held: the bits it holds.
    """

    def __init__(self, message: str, switch: int, sent: str, held: str) -> None:
        super().__init__(None, message, may_have_changed=True)
        self.switch = switch
        self.sent = sent
        self.held = held
