"""prncfg: read and change the memory switches and options of a thermal receipt printer.

    import prncfg

    with prncfg.open("tcp:192.168.1.50", timeout_ms=2000, progress=print) as printer:
        printer.read_switches([1, 5, 8])         # {1: "00000000", 5: "00000100", 8: "00000001"}
        printer.write_switches({5: "22222122"})  # bits 8..1 as in the utility; '2' leaves a bit
        printer.get_settings(["switch5Bit3"])    # {"switch5Bit3": True}; no argument: all sixteen
        printer.set_settings({"switch5Bit3": True})

The package calls libprncfg and libprncfg-port through ctypes. They are found
beside the package when bundled with it, else where the system keeps shared
libraries; PRNCFG_LIBRARY and PRNCFG_PORT_LIBRARY name other files.
"""

from ._generated import VERSION as __version__
from ._values import OPTION_NAMES
from .errors import Error, LibraryError, PortError, PrinterError, ReadBackError
from .ports import SerialPort, SocketPort
from .printer import Printer, open

__all__ = [
    "Error",
    "LibraryError",
    "OPTION_NAMES",
    "PortError",
    "Printer",
    "PrinterError",
    "ReadBackError",
    "SerialPort",
    "SocketPort",
    "__version__",
    "open",
]
