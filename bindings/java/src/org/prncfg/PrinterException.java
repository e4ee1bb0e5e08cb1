package org.prncfg;

import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.Map;

/**
 * A printer operation failed: the library returned a negative result code, or
 * (as {@link ReadBackException}) the printer does not hold what was written.
 *
 * <p>Two flags say what a failed write may have left behind, computed from the
 * progress the library reported as the prncfg utility computes them: {@link
 * #mayBeInUserSettingMode()} (switch the printer off and on before using it)
 * and {@link #mayHaveChanged()} (read it again to see what it holds). A read
 * that stopped part way carries the switches read before it in {@link
 * #partial()}.
 */
public class PrinterException extends PrncfgException {
  private static final long serialVersionUID = 1L;

  /** The library's result, 0 for a read-back. */
  private final int code;
  /** The result's name. */
  private final String name;
  /** What the result means. */
  private final String meaning;
  /** The printer may be in user setting mode. */
  private final boolean inUserSettingMode;
  /** The printer may hold other bits. */
  private final boolean changed;
  /** The switches read before a read stopped. */
  private final Map<Integer, String> partial;

  PrinterException(
      int code,
      String name,
      String meaning,
      String message,
      boolean inUserSettingMode,
      boolean changed,
      Map<Integer, String> partial,
      Throwable cause) {
    super(message, cause);
    this.code = code;
    this.name = name;
    this.meaning = meaning;
    this.inUserSettingMode = inUserSettingMode;
    this.changed = changed;
    this.partial = Collections.unmodifiableMap(new LinkedHashMap<>(partial));
  }

  /**
   * The library's result.
   *
   * @return a negative {@code PRNCFG_ERR_*} code, for example -64; 0 for a {@link
   *     ReadBackException}
   */
  public int code() {
    return code;
  }

  /**
   * The result's name in {@code prncfg.h}.
   *
   * @return for example {@code "PRNCFG_ERR_NO_RESPONSE"}; {@code "readback"} for a
   *     {@link ReadBackException}; {@code "unknown"} for a value the library never returns
   */
  public String name() {
    return name;
  }

  /**
   * One line saying what the result means.
   *
   * @return for example {@code "The printer did not answer"}
   */
  public String meaning() {
    return meaning;
  }

  /**
   * Whether the printer may have been left in user setting mode: a write failed
   * after the printer acknowledged the mode and before it was ended.
   *
   * @return true when the printer should be switched off and on before use
   */
  public boolean mayBeInUserSettingMode() {
    return inUserSettingMode;
  }

  /**
   * Whether the printer may hold other bits than before: the set command may have
   * been sent.
   *
   * @return true when what the printer holds should be read again
   */
  public boolean mayHaveChanged() {
    return changed;
  }

  /**
   * The switches read before a read stopped, in the order asked for.
   *
   * @return switch number to its bits (bit 8 first); empty when none was read
   */
  public Map<Integer, String> partial() {
    return partial;
  }
}
