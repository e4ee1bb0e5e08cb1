package org.prncfg;

/**
 * Told of the progress of every read and write of a {@link Printer}, on the
 * thread that runs the operation.
 *
 * <p>A read of n switches reports 0, then 100·i/n after switch i (from 0), then
 * 100; a write reports 0, 20, 40, 60, 80, 100. An exception thrown by a
 * listener does not stop the operation; the operation throws it once it has
 * ended. A listener cannot call its printer.
 */
@FunctionalInterface
public interface ProgressListener {
  /**
   * One progress report.
   *
   * @param percent 0 to 100
   */
  void progress(int percent);
}
