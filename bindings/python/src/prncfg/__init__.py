"""prncfg: read and change the memory switches and options of a thermal receipt printer.

    import prncfg

    with prncfg.open("tcp:192.168.1.50", timeout_ms=2000, progress=print) as printer:
        printer.read_switches([1, 5, 8])         # {1: "00000000", 5: "00000100", 8: "00000001"}
        printer.write_switches({5: "22222122"})  # bits 8..1 as in the utility; '2' leaves a bit
        printer.get_settings(["switch5Bit3"])    # {"switch5Bit3": True}; no argument: all sixteen
        printer.set_settings({"switch5Bit3": True})

    with prncfg.open("sim:", model="virtual") as printer:   # a model file's names
        printer.get_fields(["paperWidth"])       # {"paperWidth": "58 mm"}
        printer.set_fields({"paperWidth": "80 mm"})
    prncfg.models()                              # every model on the search path

The package calls libprncfg and libprncfg-port through ctypes. They are found
beside the package when bundled with it, else where the system keeps shared
libraries; PRNCFG_LIBRARY and PRNCFG_PORT_LIBRARY name other files.
"""

from ._generated import VERSION as __version__
from ._values import OPTION_NAMES
from .errors import Error, LibraryError, PortError, PrinterError, ReadBackError
from .model_files import Field, Model, ModelError, load_model, models
from .ports import SerialPort, SocketPort
from .printer import Printer, open

__all__ = [
    "Error",
    "Field",
    "LibraryError",
    "Model",
    "ModelError",
    "OPTION_NAMES",
    "PortError",
    "Printer",
    "PrinterError",
    "ReadBackError",
    "SerialPort",
    "SocketPort",
    "__version__",
    "load_model",
    "models",
    "open",
]
