package org.prncfg;

import java.util.Collections;

/**
 * A write was sent, but read back the printer does not hold what was sent: it
 * ignored the write, or lacks the switch. {@link #code()} is 0 and {@link
 * #name()} {@code "readback"}; {@link #switchNumber()}, {@link #sent()} and
 * {@link #held()} name the first switch that differs.
 */
public class ReadBackException extends PrinterException {
  private static final long serialVersionUID = 1L;

  /** The switch that differs. */
  private final int switchNumber;
  /** The bits sent to it. */
  private final String sent;
  /** The bits it holds. */
  private final String held;

  ReadBackException(String message, int switchNumber, String sent, String held) {
    super(
        0,
        "readback",
        "The printer did not take the write",
        message,
        false,
        true,
        Collections.emptyMap(),
        null);
    this.switchNumber = switchNumber;
    this.sent = sent;
    this.held = held;
  }

  /**
   * The switch that does not hold what was sent.
   *
   * @return its number, 1 to 255
   */
  public int switchNumber() {
    return switchNumber;
  }

  /**
   * The bits sent to that switch.
   *
   * @return 8 characters, bit 8 first, {@code 2} for a bit left as it was
   */
  public String sent() {
    return sent;
  }

  /**
   * The bits the switch holds, read back.
   *
   * @return 8 characters {@code 0} or {@code 1}, bit 8 first
   */
  public String held() {
    return held;
  }
}
