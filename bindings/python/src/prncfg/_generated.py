"""Tables of the C headers, written by bindings/generate/emit.py: do not edit."""

# Regenerate with: cmake --build BUILD --target prncfg_binding_tables

# The project's version.
VERSION = '0.1.0'

# Every result code of prncfg.h by name.
RESULT_CODES = {'PRNCFG_OK': 1,
 'PRNCFG_ERR_NO_RESPONSE': -64,
 'PRNCFG_ERR_PRINTER': -50,
 'PRNCFG_ERR_BAD_RESPONSE': -9991,
 'PRNCFG_ERR_PORT': -60,
 'PRNCFG_ERR_PORT_CLOSED': -9999,
 'PRNCFG_ERR_MEMORY': -45,
 'PRNCFG_ERR_TOO_MANY_RECORDS': -9992,
 'PRNCFG_ERR_NOT_BUILT': -9997,
 'PRNCFG_ERR_PARAMETER': -25,
 'PRNCFG_ERR_UNSUPPORTED': -9995,
 'PRNCFG_ERR_ARGUMENT': -9998,
 'PRNCFG_ERR_BUFFER_TOO_SMALL': -22,
 'PRNCFG_ERR_NO_SWITCH_LENGTH': -24,
 'PRNCFG_ERR_BUILD_RESERVED': -7}

# The PortStatus values of prncfg.h.
PORT_STATUSES = {'PRNCFG_PORT_OK': 0,
 'PRNCFG_PORT_NOT_OPEN': 2147483648,
 'PRNCFG_PORT_IO_ERROR': 2147483649,
 'PRNCFG_PORT_DISCONNECTED': 2147483650,
 'PRNCFG_PORT_NO_DATA': 2147483651,
 'PRNCFG_PORT_NO_MEMORY': 2147483652,
 'PRNCFG_PORT_REFUSED_FIRST': 2147483653,
 'PRNCFG_PORT_BUSY': 2147483655,
 'PRNCFG_PORT_REFUSED_LAST': 2147483658}

# Limits and values of prncfg.h and prncfg_port.h.
CONSTANTS = {'PRNCFG_BIT_KEEP': 2,
 'PRNCFG_SELECT_ALL': 252903935,
 'PRNCFG_MAX_SET_RECORDS': 7281,
 'PRNCFG_MAX_IDLE_WRITES': 16,
 'PRNCFG_PORT_MAX_OPEN': 32,
 'PRNCFG_TIMEOUT_INFINITE': 4294967295}

# The sixteen options, in the order the command reference lists them: (name, select bit, switch, bit, inverted).
OPTIONS = [('switch1Bit1', 16777216, 1, 1, False),
 ('switch1Bit5', 33554432, 1, 5, False),
 ('switch5Bit1Inverted', 16, 5, 1, True),
 ('switch5Bit3', 1, 5, 3, False),
 ('switch5Bit4', 2, 5, 4, False),
 ('switch6Bit1', 256, 6, 1, False),
 ('switch6Bit1Alt', 1048576, 6, 1, False),
 ('switch8Bit1', 32, 8, 1, False),
 ('switch8Bit1Inverted', 67108864, 8, 1, True),
 ('switch8Bit2', 64, 8, 2, False),
 ('switch8Bit3', 65536, 8, 3, False),
 ('switch8Bit4', 128, 8, 4, False),
 ('switch8Bit5', 4, 8, 5, False),
 ('switch8Bit6Inverted', 8, 8, 6, True),
 ('switch8Bit8', 134217728, 8, 8, False),
 ('switch8Bit8Inverted', 131072, 8, 8, True)]

# kPrncfgResults: (code, name, meaning, cause).
RESULTS = [(1, 'PRNCFG_OK', 'Done', 'none'),
 (-64, 'PRNCFG_ERR_NO_RESPONSE', 'The printer did not answer', 'printer'),
 (-50,
  'PRNCFG_ERR_PRINTER',
  'The printer did not do what was asked: it stayed busy or did not acknowledge user setting '
  'mode',
  'printer'),
 (-9991,
  'PRNCFG_ERR_BAD_RESPONSE',
  "The printer's reply did not hold the switch state",
  'printer'),
 (-60, 'PRNCFG_ERR_PORT', 'The port failed while talking to the printer', 'port'),
 (-9999,
  'PRNCFG_ERR_PORT_CLOSED',
  'The port is not open or reported a status the library does not know',
  'port'),
 (-45, 'PRNCFG_ERR_MEMORY', 'The library ran out of memory', 'memory'),
 (-9992,
  'PRNCFG_ERR_TOO_MANY_RECORDS',
  'Too many switches for one set command; at most 7281 fit',
  'request'),
 (-9997,
  'PRNCFG_ERR_NOT_BUILT',
  'A printer command could not be made; switch numbers run from 1 to 255',
  'request'),
 (-25,
  'PRNCFG_ERR_PARAMETER',
  'A count, array or record is unusable, or selects nothing',
  'request'),
 (-9995, 'PRNCFG_ERR_UNSUPPORTED', 'The library has no command for this request', 'request'),
 (-9998,
  'PRNCFG_ERR_ARGUMENT',
  'The library was called without a handle or argument it needs',
  'host'),
 (-22, 'PRNCFG_ERR_BUFFER_TOO_SMALL', 'A printer command did not fit its buffer', 'library'),
 (-24,
  'PRNCFG_ERR_NO_SWITCH_LENGTH',
  'No length is known for a memory switch command',
  'library'),
 (-7,
  'PRNCFG_ERR_BUILD_RESERVED',
  'An encoder reported a status that no encoder returns',
  'library')]

# The texts of a value that is no result code: (name, meaning, cause).
UNKNOWN_RESULT = ('unknown', 'Not a result code of this library', 'unknown')

# kPrncfgPortResults of prncfg_port.h: (code, name, meaning).
PORT_ERRORS = [(-2001, 'PRNCFG_PORT_ERR_ARGUMENT', 'A required argument is NULL, or *port is not NULL'),
 (-2002,
  'PRNCFG_PORT_ERR_URI',
  'The URI is malformed: unknown kind, bad option or value, a control character, or a kind '
  'this system lacks (usblp: on Windows)'),
 (-2003, 'PRNCFG_PORT_ERR_NOT_FOUND', 'No such device node or host'),
 (-2004,
  'PRNCFG_PORT_ERR_REFUSED',
  "The device or the virtual printer's state file is in use, or the host refused the "
  'connection'),
 (-2005, 'PRNCFG_PORT_ERR_PERMISSION', 'The system denied access to the device or file'),
 (-2006, 'PRNCFG_PORT_ERR_TOO_MANY', 'PRNCFG_PORT_MAX_OPEN ports are open in this process'),
 (-2007, 'PRNCFG_PORT_ERR_OPEN', 'The port could not be opened for another reason'),
 (-2008, 'PRNCFG_PORT_ERR_MEMORY', 'Memory was not obtained')]

# PortInterface's members: (name, ctypes type, count).
PORT_INTERFACE_FIELDS = [('handle', 'c_size_t', 1),
 ('reserved1', 'c_size_t', 8),
 ('read', 'c_void_p', 1),
 ('write', 'c_void_p', 1),
 ('reserved11', 'c_size_t', 2),
 ('writeCheck', 'c_void_p', 1),
 ('reserved14', 'c_size_t', 19),
 ('prepareHook', 'c_void_p', 1)]

# MemorySwitchRecord's members: (name, ctypes type, count).
SWITCH_RECORD_FIELDS = [('number', 'c_uint8', 1), ('bits', 'c_uint8', 8)]

# PrinterSetting's members: (name, ctypes type, count).
PRINTER_SETTING_FIELDS = [('switch5Bit3', 'c_uint32', 1),
 ('switch5Bit4', 'c_uint32', 1),
 ('switch6Bit1', 'c_uint32', 1),
 ('switch8Bit3', 'c_uint32', 1),
 ('switch8Bit8Inverted', 'c_uint32', 1),
 ('switch6Bit1Alt', 'c_uint32', 1),
 ('switch1Bit1', 'c_uint32', 1),
 ('switch1Bit5', 'c_uint32', 1),
 ('switch8Bit1Inverted', 'c_uint32', 1),
 ('switch8Bit8', 'c_uint32', 1),
 ('selectMask', 'c_uint32', 1),
 ('skipEnter', 'c_uint8', 1),
 ('skipExit', 'c_uint8', 1),
 ('reserved', 'c_uint8', 2),
 ('switch5Bit1Inverted', 'c_uint32', 1),
 ('switch8Bit1', 'c_uint32', 1),
 ('switch8Bit2', 'c_uint32', 1),
 ('switch8Bit4', 'c_uint32', 1),
 ('switch8Bit5', 'c_uint32', 1),
 ('switch8Bit6Inverted', 'c_uint32', 1)]
