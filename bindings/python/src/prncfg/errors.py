"""The exceptions of the binding, with the texts of the library's result table."""

from typing import Dict, Optional, Tuple

from . import _generated

_RESULTS: Dict[int, Tuple[str, str, str]] = {
    code: (name, meaning, cause) for code, name, meaning, cause in _generated.RESULTS
}
_PORT_RESULTS: Dict[int, Tuple[str, str]] = {
    code: (name, meaning) for code, name, meaning in _generated.PORT_ERRORS
}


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
        self.name = _PORT_RESULTS.get(code, ("unknown", ""))[0]
        self.message = message or _PORT_RESULTS.get(code, ("", "the port could not be opened"))[1]
        super().__init__("%s (%s, %d)" % (self.message, self.name, code))


class PrinterError(Error):
    """A library call ended with a negative result code.

    Attributes:
        code: the result, e.g. -64.
        name: its name in prncfg.h, e.g. ``"PRNCFG_ERR_NO_RESPONSE"``.
        meaning: one line saying what it means, e.g. ``"The printer did not answer"``.
        cause: what it points at: ``"printer"``, ``"port"``, ``"memory"``,
            ``"request"``, ``"host"``, ``"library"`` or ``"unknown"``.

    When a method of the host's port raised, the result is the port failure
    (PRNCFG_ERR_PORT) and the exception is chained as ``__cause__``.
    """

    def __init__(self, code: int, detail: Optional[str] = None) -> None:
        self.code = code
        self.name, self.meaning, self.cause = _RESULTS.get(code, _generated.UNKNOWN_RESULT)
        text = "%s (%s, %d)" % (self.meaning, self.name, code)
        if detail:
            text += ": " + detail
        super().__init__(text)
