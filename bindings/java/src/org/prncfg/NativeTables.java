// Written by bindings/generate/emit.py from bindings/tables.json. Do not edit:
// after a change to the headers run
// `cmake --build BUILD --target prncfg_binding_tables`.
package org.prncfg;

final class NativeTables {
  private NativeTables() {}

  static final String VERSION = "0.1.0";

  static final int OK = 1;
  static final int ERR_NO_RESPONSE = -64;
  static final int ERR_PRINTER = -50;
  static final int ERR_BAD_RESPONSE = -9991;
  static final int ERR_PORT = -60;
  static final int ERR_PORT_CLOSED = -9999;
  static final int ERR_MEMORY = -45;
  static final int ERR_TOO_MANY_RECORDS = -9992;
  static final int ERR_NOT_BUILT = -9997;
  static final int ERR_PARAMETER = -25;
  static final int ERR_UNSUPPORTED = -9995;
  static final int ERR_ARGUMENT = -9998;
  static final int ERR_BUFFER_TOO_SMALL = -22;
  static final int ERR_NO_SWITCH_LENGTH = -24;
  static final int ERR_BUILD_RESERVED = -7;

  static final int PORT_OK = 0x00000000;
  static final int PORT_NOT_OPEN = 0x80000000;
  static final int PORT_IO_ERROR = 0x80000001;
  static final int PORT_DISCONNECTED = 0x80000002;
  static final int PORT_NO_DATA = 0x80000003;
  static final int PORT_NO_MEMORY = 0x80000004;
  static final int PORT_REFUSED_FIRST = 0x80000005;
  static final int PORT_BUSY = 0x80000007;
  static final int PORT_REFUSED_LAST = 0x8000000A;

  static final int BIT_KEEP = 2;
  static final int SWITCH_RECORD_SIZE = 9;
  static final int MAX_SET_RECORDS = 7281;
  static final int SETTING_SIZE = 72;
  static final int SETTING_SELECT_MASK = 40;
  static final int SETTING_SKIP_ENTER = 44;
  static final int SETTING_SKIP_EXIT = 45;
  static final int PORT_RECORD_WORDS = 34;
  static final int PORT_HANDLE_WORD = 0;
  static final int PORT_READ_WORD = 9;
  static final int PORT_WRITE_WORD = 10;
  static final int PORT_WRITE_CHECK_WORD = 13;
  static final int PORT_PREPARE_HOOK_WORD = 33;

  // Name, selection bit, switch, bit, inverted, offset in PrinterSetting, in the
  // order the command reference lists them.
  static final OptionRow[] OPTIONS = {
    new OptionRow("switch1Bit1", 0x01000000, 1, 1, false, 24),
    new OptionRow("switch1Bit5", 0x02000000, 1, 5, false, 28),
    new OptionRow("switch5Bit1Inverted", 0x00000010, 5, 1, true, 48),
    new OptionRow("switch5Bit3", 0x00000001, 5, 3, false, 0),
    new OptionRow("switch5Bit4", 0x00000002, 5, 4, false, 4),
    new OptionRow("switch6Bit1", 0x00000100, 6, 1, false, 8),
    new OptionRow("switch6Bit1Alt", 0x00100000, 6, 1, false, 20),
    new OptionRow("switch8Bit1", 0x00000020, 8, 1, false, 52),
    new OptionRow("switch8Bit1Inverted", 0x04000000, 8, 1, true, 32),
    new OptionRow("switch8Bit2", 0x00000040, 8, 2, false, 56),
    new OptionRow("switch8Bit3", 0x00010000, 8, 3, false, 12),
    new OptionRow("switch8Bit4", 0x00000080, 8, 4, false, 60),
    new OptionRow("switch8Bit5", 0x00000004, 8, 5, false, 64),
    new OptionRow("switch8Bit6Inverted", 0x00000008, 8, 6, true, 68),
    new OptionRow("switch8Bit8", 0x08000000, 8, 8, false, 36),
    new OptionRow("switch8Bit8Inverted", 0x00020000, 8, 8, true, 16),
  };

  static final ResultRow UNKNOWN_RESULT =
      new ResultRow(0, "unknown", "Not a result code of this library", "unknown");

  // Code, name, meaning, cause.
  static final ResultRow[] RESULTS = {
    new ResultRow(1, "PRNCFG_OK", "Done", "none"),
    new ResultRow(-64, "PRNCFG_ERR_NO_RESPONSE", "The printer did not answer", "printer"),
    new ResultRow(-50, "PRNCFG_ERR_PRINTER", "The printer did not do what was asked: it stayed busy or did not acknowledge user setting mode", "printer"),
    new ResultRow(-9991, "PRNCFG_ERR_BAD_RESPONSE", "The printer's reply did not hold the switch state", "printer"),
    new ResultRow(-60, "PRNCFG_ERR_PORT", "The port failed while talking to the printer", "port"),
    new ResultRow(-9999, "PRNCFG_ERR_PORT_CLOSED", "The port is not open or reported a status the library does not know", "port"),
    new ResultRow(-45, "PRNCFG_ERR_MEMORY", "The library ran out of memory", "memory"),
    new ResultRow(-9992, "PRNCFG_ERR_TOO_MANY_RECORDS", "Too many switches for one set command; at most 7281 fit", "request"),
    new ResultRow(-9997, "PRNCFG_ERR_NOT_BUILT", "A printer command could not be made; switch numbers run from 1 to 255", "request"),
    new ResultRow(-25, "PRNCFG_ERR_PARAMETER", "A count, array or record is unusable, or selects nothing", "request"),
    new ResultRow(-9995, "PRNCFG_ERR_UNSUPPORTED", "The library has no command for this request", "request"),
    new ResultRow(-9998, "PRNCFG_ERR_ARGUMENT", "The library was called without a handle or argument it needs", "host"),
    new ResultRow(-22, "PRNCFG_ERR_BUFFER_TOO_SMALL", "A printer command did not fit its buffer", "library"),
    new ResultRow(-24, "PRNCFG_ERR_NO_SWITCH_LENGTH", "No length is known for a memory switch command", "library"),
    new ResultRow(-7, "PRNCFG_ERR_BUILD_RESERVED", "An encoder reported a status that no encoder returns", "library"),
  };

  // The results of opening a port: code, name, meaning.
  static final ResultRow[] PORT_RESULTS = {
    new ResultRow(-2001, "PRNCFG_PORT_ERR_ARGUMENT", "A required argument is NULL, or *port is not NULL", "port"),
    new ResultRow(-2002, "PRNCFG_PORT_ERR_URI", "The URI is malformed: unknown kind, bad option or value, a control character, or a kind this system lacks (usblp: on Windows)", "port"),
    new ResultRow(-2003, "PRNCFG_PORT_ERR_NOT_FOUND", "No such device node or host", "port"),
    new ResultRow(-2004, "PRNCFG_PORT_ERR_REFUSED", "The device or the virtual printer's state file is in use, or the host refused the connection", "port"),
    new ResultRow(-2005, "PRNCFG_PORT_ERR_PERMISSION", "The system denied access to the device or file", "port"),
    new ResultRow(-2006, "PRNCFG_PORT_ERR_TOO_MANY", "PRNCFG_PORT_MAX_OPEN ports are open in this process", "port"),
    new ResultRow(-2007, "PRNCFG_PORT_ERR_OPEN", "The port could not be opened for another reason", "port"),
    new ResultRow(-2008, "PRNCFG_PORT_ERR_MEMORY", "Memory was not obtained", "port"),
  };
}
