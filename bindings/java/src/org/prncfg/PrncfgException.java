package org.prncfg;

/**
 * The base of every error of this binding but the argument checks
 * ({@link IllegalArgumentException}, {@link NullPointerException}) and the use
 * of a closed printer ({@link IllegalStateException}).
 *
 * <p>It is unchecked: a program catches it where it can do something about a
 * printer that cannot be reached or did not do what was asked.
 */
public class PrncfgException extends RuntimeException {
  private static final long serialVersionUID = 1L;

  /**
   * Makes the exception.
   *
   * @param message what happened and, where it helps, what to do
   * @param cause what led to it, or null
   */
  public PrncfgException(String message, Throwable cause) {
    super(message, cause);
  }
}
