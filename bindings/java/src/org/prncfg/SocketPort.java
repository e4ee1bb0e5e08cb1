package org.prncfg;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.Socket;
import java.net.SocketTimeoutException;

/**
 * A {@link PrinterPort} over a connected {@link Socket}, for example to a
 * printer's raw TCP port 9100, with the utility's read timing: a read waits for
 * its first byte up to the timeout it is given, then collects until the bytes
 * end in 0x00 (the last byte of every reply, so a reply costs no pause), until
 * the line has been quiet for 2 ms, until the buffer is full or until one
 * timeout has passed since the first byte.
 *
 * <p>The socket stays the caller's: closing the printer does not close it. It
 * is given {@code TCP_NODELAY}, so that each command leaves at once.
 */
public final class SocketPort implements PrinterPort {
  // A socket delivers a reply in one or a few bursts; this joins the bursts.
  private static final int PACKET_GAP_MS = 2;
  // A peer still sending after this long while stale input is dropped is not
  // waiting for a command.
  private static final long DISCARD_LIMIT_NS = 1_000_000_000L;

  private final Socket socket;
  private final InputStream in;
  private final OutputStream out;
  private boolean hungUp;

  /**
   * Makes the port over a connected socket.
   *
   * @param socket a connected stream socket
   * @throws NullPointerException {@code socket} is null
   * @throws IllegalArgumentException the socket is not connected
   * @throws IOException its streams or options could not be had
   */
  public SocketPort(Socket socket) throws IOException {
    if (socket == null) {
      throw new NullPointerException("socket is null");
    }
    if (!socket.isConnected() || socket.isClosed()) {
      throw new IllegalArgumentException("the socket is not connected");
    }
    this.socket = socket;
    // A request follows the preparation command without a reply in between;
    // with Nagle's algorithm it would wait for the peer's delayed
    // acknowledgement, some 40 ms per operation.
    socket.setTcpNoDelay(true);
    in = socket.getInputStream();
    out = socket.getOutputStream();
  }

  // One receive that waits at most waitMs (at least 1 ms: 0 is no limit for a
  // socket); -1 when nothing came in time.
  private int receive(byte[] buffer, int offset, int length, int waitMs) throws IOException {
    socket.setSoTimeout(Math.max(1, waitMs));
    try {
      int count = in.read(buffer, offset, length);
      if (count < 0) {
        hungUp = true;
        return 0;
      }
      return count;
    } catch (SocketTimeoutException e) {
      return -1;
    }
  }

  /**
   * Up to {@code buffer.length} bytes of a reply.
   *
   * @param buffer receives the bytes
   * @param timeoutMs how long to wait for the first byte
   * @return the number of bytes stored; 0 when none came within the timeout
   * @throws IOException the printer closed the connection, or the socket failed
   */
  @Override
  public int read(byte[] buffer, int timeoutMs) throws IOException {
    if (hungUp) {
      throw new IOException("the printer closed the connection");
    }
    if (timeoutMs <= 0 && in.available() == 0) {
      return 0;
    }
    int count = receive(buffer, 0, buffer.length, timeoutMs);
    if (count < 0) {
      return 0;
    }
    if (count == 0) {
      throw new IOException("the printer closed the connection");
    }
    long collectUntil = System.nanoTime() + timeoutMs * 1_000_000L;
    // A hang-up after some bytes delivers those first; the next read reports it.
    while (count < buffer.length && buffer[count - 1] != 0 && !hungUp) {
      long leftMs = (collectUntil - System.nanoTime()) / 1_000_000L;
      if (leftMs <= 0) {
        break;
      }
      int more = receive(buffer, count, buffer.length - count, (int) Math.min(PACKET_GAP_MS, leftMs));
      if (more <= 0) {
        break;
      }
      count += more;
    }
    return count;
  }

  /**
   * Sends the bytes; a socket takes them all.
   *
   * @param data the bytes
   * @param length how many of them to send
   * @param timeoutMs not used: the system's buffer takes a command at once
   * @return {@code length}
   * @throws IOException the socket failed
   */
  @Override
  public int write(byte[] data, int length, int timeoutMs) throws IOException {
    out.write(data, 0, length);
    out.flush();
    return length;
  }

  /**
   * Drops the bytes that are waiting, so that a late reply is not taken for the
   * next one.
   *
   * @throws IOException the peer kept sending, or the socket failed
   */
  @Override
  public void prepare() throws IOException {
    long started = System.nanoTime();
    byte[] scratch = new byte[4096];
    while (!hungUp && in.available() > 0) {
      if (in.read(scratch, 0, Math.min(scratch.length, in.available())) < 0) {
        hungUp = true;
        break;
      }
      if (System.nanoTime() - started > DISCARD_LIMIT_NS) {
        throw new IOException(
            "the peer kept sending without a pause; it does not behave like a printer waiting for"
                + " a command");
      }
    }
  }
}
