// A PrinterPort as the PortInterface record the engine calls.
//
// The port functions of the record take no context, so each bridge makes its
// own four JNA callbacks, bound to its own port: every printer's record
// points at native functions of its own. The callbacks live as long as the
// bridge, and the printer keeps the bridge until the engine is finalized.
//
// Nothing may be thrown into the library: a callback catches whatever the
// port throws, keeps the first one for the printer to give as the cause of
// its PrinterException, and answers a port failure. After a failure the
// bridge answers every call with that failure until the next operation
// starts, so a failed prepare() (whose status the library does not use) ends
// the operation as well.
package org.prncfg;

import com.sun.jna.CallbackReference;
import com.sun.jna.Memory;
import com.sun.jna.Native;
import com.sun.jna.Pointer;

final class PortBridge {
  private final PrinterPort port;
  private final int timeoutMs;
  private final Libraries.ReadFunction read = this::onRead;
  private final Libraries.WriteFunction write = this::onWrite;
  private final Libraries.StatusFunction check = this::onCheck;
  private final Libraries.StatusFunction prepare = this::onPrepare;
  private final Memory record;
  private final byte[] readBuffer = new byte[128];
  private long deadline;
  private Throwable failure;
  private String failedMethod = "";

  PortBridge(PrinterPort port, int timeoutMs) {
    this.port = port;
    this.timeoutMs = timeoutMs;
    record = new Memory((long) NativeTables.PORT_RECORD_WORDS * Native.POINTER_SIZE);
    record.clear();
    record.setPointer(word(NativeTables.PORT_HANDLE_WORD), new Pointer(1));
    record.setPointer(word(NativeTables.PORT_READ_WORD), CallbackReference.getFunctionPointer(read));
    record.setPointer(
        word(NativeTables.PORT_WRITE_WORD), CallbackReference.getFunctionPointer(write));
    record.setPointer(
        word(NativeTables.PORT_WRITE_CHECK_WORD), CallbackReference.getFunctionPointer(check));
    record.setPointer(
        word(NativeTables.PORT_PREPARE_HOOK_WORD), CallbackReference.getFunctionPointer(prepare));
  }

  private static long word(int index) {
    return (long) index * Native.POINTER_SIZE;
  }

  Pointer record() {
    return record;
  }

  /** Starts an operation: no failure yet, a whole timeout to wait. */
  void begin() {
    failure = null;
    failedMethod = "";
    restart();
  }

  Throwable failure() {
    return failure;
  }

  String failedMethod() {
    return failedMethod;
  }

  /** A handle word of 0: the engine calls neither read nor write again. */
  void close() {
    record.setPointer(word(NativeTables.PORT_HANDLE_WORD), Pointer.NULL);
  }

  // Every write, discard and delivery gives the printer a whole timeout again;
  // a read waits only for what is left of it, so a silent printer is reported
  // after about one timeout, not one per read the engine makes.
  private void restart() {
    deadline = System.nanoTime() + timeoutMs * 1_000_000L;
  }

  private int remainingMs() {
    long left = deadline - System.nanoTime();
    return left <= 0 ? 0 : (int) ((left + 999_999L) / 1_000_000L);
  }

  private int fail(String method, Throwable error) {
    if (failure == null) {
      failure = error;
      failedMethod = method;
    }
    return NativeTables.PORT_IO_ERROR;
  }

  private int onRead(Pointer buffer, int size, Pointer received, int timeout) {
    received.setInt(0, 0);
    if (failure != null) {
      return NativeTables.PORT_IO_ERROR;
    }
    try {
      byte[] target = size == readBuffer.length ? readBuffer : new byte[size];
      int count = port.read(target, remainingMs());
      if (count < 0 || count > size) {
        throw new IllegalStateException(
            "the port's read() returned " + count + " for a buffer of " + size + " bytes");
      }
      if (count == 0) {
        return NativeTables.PORT_NO_DATA;
      }
      buffer.write(0, target, 0, count);
      received.setInt(0, count);
      restart();
      return NativeTables.PORT_OK;
    } catch (Throwable error) {
      return fail("read", error);
    }
  }

  private int onWrite(Pointer buffer, int size, Pointer written, int timeout) {
    written.setInt(0, 0);
    if (failure != null) {
      return NativeTables.PORT_IO_ERROR;
    }
    try {
      byte[] data = buffer.getByteArray(0, size);
      int taken = port.write(data, size, timeoutMs);
      if (taken < 0 || taken > size) {
        throw new IllegalStateException(
            "the port's write() took " + taken + " of " + size + " bytes");
      }
      written.setInt(0, taken);
      if (taken == 0) {
        return NativeTables.PORT_BUSY;
      }
      restart();
      return NativeTables.PORT_OK;
    } catch (Throwable error) {
      return fail("write", error);
    }
  }

  private int onCheck() {
    return failure != null ? NativeTables.PORT_IO_ERROR : NativeTables.PORT_OK;
  }

  private int onPrepare() {
    if (failure != null) {
      return NativeTables.PORT_IO_ERROR;
    }
    try {
      port.prepare();
      restart();
      return NativeTables.PORT_OK;
    } catch (Throwable error) {
      return fail("prepare", error);
    }
  }
}
