"""Finding libprncfg and libprncfg-port and declaring their functions for ctypes."""

from __future__ import annotations

import ctypes
import os
import sys
import _thread

from . import _generated
from .errors import LibraryError

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, Dict, List, Tuple, Type

PortStatus = ctypes.c_uint32

# The port functions and the progress callback of prncfg.h. CFUNCTYPE is the
# default C convention, which is what PRNCFG_CALL spells out on every system.
ReadFunction = ctypes.CFUNCTYPE(PortStatus, ctypes.POINTER(ctypes.c_uint8), ctypes.c_uint32,
                                ctypes.POINTER(ctypes.c_uint32), ctypes.c_uint32)
WriteFunction = ctypes.CFUNCTYPE(PortStatus, ctypes.POINTER(ctypes.c_uint8), ctypes.c_uint32,
                                 ctypes.POINTER(ctypes.c_uint32), ctypes.c_uint32)
CheckFunction = ctypes.CFUNCTYPE(PortStatus)
PrepareFunction = ctypes.CFUNCTYPE(PortStatus)
ProgressFunction = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_int32, ctypes.c_void_p)


def _structure(name: str, fields: List[Tuple[str, str, int]]) -> Type[ctypes.Structure]:
    members: List[Tuple[str, Any]] = []
    for member, type_name, count in fields:
        member_type = getattr(ctypes, type_name)
        members.append((member, member_type * count if count > 1 else member_type))
    return type(name, (ctypes.Structure,), {"_fields_": members})


PortInterface = _structure("PortInterface", _generated.PORT_INTERFACE_FIELDS)
MemorySwitchRecord = _structure("MemorySwitchRecord", _generated.SWITCH_RECORD_FIELDS)
PrinterSetting = _structure("PrinterSetting", _generated.PRINTER_SETTING_FIELDS)

_POINTER_SIZE = ctypes.sizeof(ctypes.c_void_p)
assert ctypes.sizeof(PortInterface) == 34 * _POINTER_SIZE
assert ctypes.sizeof(MemorySwitchRecord) == 9
assert ctypes.sizeof(PrinterSetting) == 72


def _names(stem: str) -> List[str]:
    """The file names a system gives the shared library `stem` of soname 0."""
    if sys.platform == "win32":
        return [stem + ".dll", "lib" + stem + ".dll"]
    if sys.platform == "darwin":
        return ["lib" + stem + ".0.dylib", "lib" + stem + ".dylib"]
    return ["lib" + stem + ".so.0"]


def _load(stem: str, variable: str) -> ctypes.CDLL:
    """Loads the library from $variable, beside this package, or from the system."""
    override = os.environ.get(variable)
    if override:
        try:
            return ctypes.CDLL(override)
        except OSError as error:
            raise LibraryError("%s=%s could not be loaded: %s" % (variable, override, error)) from error
    here = os.path.dirname(os.path.abspath(__file__))
    tried: List[str] = []
    errors: List[str] = []
    for name in _names(stem):
        bundled = os.path.join(here, name)
        if os.path.exists(bundled):
            tried.append(bundled)
            try:
                return ctypes.CDLL(bundled)
            except OSError as error:
                errors.append(str(error))
    for name in _names(stem):
        tried.append(name)
        try:
            return ctypes.CDLL(name)
        except OSError as error:
            errors.append(str(error))
    bits = 8 * _POINTER_SIZE
    raise LibraryError(
        "%s was not found: looked for %s (beside the package and where the system finds "
        "%d-bit libraries); install it or name its file in %s" %
        (stem, ", ".join(tried), bits, variable))


def _declare_core(library: ctypes.CDLL) -> ctypes.CDLL:
    engine = ctypes.c_void_p
    library.Initialize.argtypes = [ctypes.POINTER(PortInterface)]
    library.Initialize.restype = engine
    library.Finalize.argtypes = [ctypes.POINTER(engine)]
    library.Finalize.restype = None
    library.RegisterCallback.argtypes = [engine, ProgressFunction, ctypes.c_void_p]
    library.RegisterCallback.restype = ctypes.c_int32
    library.UnregisterCallback.argtypes = [engine]
    library.UnregisterCallback.restype = ctypes.c_int32
    for name in ("GetMemorySwitchSettings", "SetMemorySwitchSettings"):
        function = getattr(library, name)
        function.argtypes = [engine, ctypes.c_int32, ctypes.POINTER(MemorySwitchRecord)]
        function.restype = ctypes.c_int32
    for name in ("GetPrinterSetting", "SetPrinterSetting"):
        function = getattr(library, name)
        function.argtypes = [engine, ctypes.POINTER(PrinterSetting)]
        function.restype = ctypes.c_int32
    return library


def _declare_port(library: ctypes.CDLL) -> ctypes.CDLL:
    port = ctypes.c_void_p
    library.PrncfgPortOpen.argtypes = [ctypes.c_char_p, ctypes.c_uint32, ctypes.POINTER(port),
                                       ctypes.c_char_p, ctypes.c_uint32]
    library.PrncfgPortOpen.restype = ctypes.c_int32
    library.PrncfgPortRecord.argtypes = [port]
    library.PrncfgPortRecord.restype = ctypes.POINTER(PortInterface)
    library.PrncfgPortClose.argtypes = [ctypes.POINTER(port)]
    library.PrncfgPortClose.restype = None
    return library


# The libraries loaded so far, by name: each is loaded and declared once per
# process, whichever thread asks first.
_lock = _thread.allocate_lock()
_loaded: Dict[str, ctypes.CDLL] = {}


def _once(name: str, setting: str, declare: Callable[[ctypes.CDLL], ctypes.CDLL]) -> ctypes.CDLL:
    with _lock:
        if name not in _loaded:
            _loaded[name] = declare(_load(name, setting))
        return _loaded[name]


def core() -> ctypes.CDLL:
    """libprncfg, loaded on first use."""
    return _once("prncfg", "PRNCFG_LIBRARY", _declare_core)


def port() -> ctypes.CDLL:
    """libprncfg-port, loaded on first use (only prncfg.open needs it)."""
    return _once("prncfg-port", "PRNCFG_PORT_LIBRARY", _declare_port)
