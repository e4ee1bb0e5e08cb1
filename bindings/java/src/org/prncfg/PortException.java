package org.prncfg;

/**
 * The printer's port could not be opened: a malformed URI, no such device or
 * host, a refused connection, no permission. The message is the port
 * library's sentence saying what happened and what to do.
 */
public class PortException extends PrncfgException {
  private static final long serialVersionUID = 1L;

  /** The port library's result. */
  private final int code;
  /** The result's name. */
  private final String name;

  PortException(int code, String message) {
    super(describe(code, message), null);
    this.code = code;
    this.name = row(code).name;
  }

  /**
   * The port library's negative result.
   *
   * @return one of the {@code PRNCFG_PORT_ERR_*} codes of {@code prncfg_port.h}, for
   *     example -2003
   */
  public int code() {
    return code;
  }

  /**
   * The result's name.
   *
   * @return for example {@code "PRNCFG_PORT_ERR_NOT_FOUND"}; {@code "unknown"} for a
   *     value the port library never returns
   */
  public String name() {
    return name;
  }

  private static ResultRow row(int code) {
    for (ResultRow row : NativeTables.PORT_RESULTS) {
      if (row.code == code) {
        return row;
      }
    }
    return new ResultRow(code, NativeTables.UNKNOWN_RESULT.name, "The port could not be opened", "port");
  }

  private static String describe(int code, String message) {
    ResultRow row = row(code);
    String text = message == null || message.isEmpty() ? row.meaning : message;
    return text + " (" + row.name + ", " + code + ")";
  }
}
