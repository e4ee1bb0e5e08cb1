package org.prncfg;

/**
 * A connection to a printer that the program owns, for {@link
 * Printer#over(PrinterPort, int)}: a USB bulk endpoint or a Bluetooth socket on
 * Android, a serial library's port on the desktop, or {@link SocketPort}.
 *
 * <p>The library calls the methods on the thread that runs the printer's
 * operation, one at a time. An exception thrown by any of them ends the
 * operation with a {@link PrinterException} whose code is {@code PRNCFG_ERR_PORT}
 * (-60) and whose cause is that exception. Closing the printer leaves the port
 * open: it is the program's.
 */
public interface PrinterPort {
  /**
   * Reads bytes of the printer's reply.
   *
   * <p>Wait up to {@code timeoutMs} for the first byte, then collect what arrives
   * and return as soon as the bytes end in 0x00 (the last byte of every reply) or
   * the line has been quiet for a moment (one and a half character times on a
   * serial line), so that a paced reply comes in a few reads and a whole one in
   * one. {@code timeoutMs} is what is left of the printer's timeout for this
   * reply.
   *
   * @param buffer receives the bytes, from index 0
   * @param timeoutMs how long to wait for the first byte, in milliseconds
   * @return the number of bytes stored, at most {@code buffer.length}; 0 when none
   *     came yet
   * @throws Exception when the connection failed
   */
  int read(byte[] buffer, int timeoutMs) throws Exception;

  /**
   * Sends the leading {@code length} bytes of {@code data}.
   *
   * @param data the bytes not yet taken
   * @param length their number, at least 1
   * @param timeoutMs how long the printer may take to accept them, in milliseconds
   * @return the number of bytes taken, 0 to {@code length}; 0 means busy, and the
   *     library offers them again after a pause
   * @throws Exception when the connection failed
   */
  int write(byte[] data, int length, int timeoutMs) throws Exception;

  /**
   * Drops stale input before a new exchange, so that a late reply is not taken
   * for the next one. Does nothing unless the port overrides it.
   *
   * @throws Exception when the connection failed
   */
  default void prepare() throws Exception {}
}
