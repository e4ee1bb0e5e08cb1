// Printers and ports that fail, and what the caller sees of it: every error
// kind with its code, flags and cause.
package org.prncfg;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.net.ServerSocket;
import java.net.Socket;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.EnumSource;

class FaultsTest extends WithRig {
  @ParameterizedTest
  @CsvSource({
    "nope:x, -2002, PRNCFG_PORT_ERR_URI",
    "tcp:a:b:c, -2002, PRNCFG_PORT_ERR_URI",
    "serial:/nonexistent/tty, -2003, PRNCFG_PORT_ERR_NOT_FOUND",
    "usblp:/nonexistent/lp0, -2003, PRNCFG_PORT_ERR_NOT_FOUND",
    "sim:/proc/version, -2007, PRNCFG_PORT_ERR_OPEN",
  })
  void aPortThatCannotBeOpenedIsAPortException(String uri, int code, String name) {
    PortException e = assertThrows(PortException.class, () -> Printer.open(uri));
    assertEquals(code, e.code());
    assertEquals(name, e.name());
    assertTrue(e.getMessage().endsWith("(" + name + ", " + code + ")"), e.getMessage());
  }

  @Test
  void aRefusedConnectionIsAPortException() throws IOException {
    int port;
    try (ServerSocket closed = new ServerSocket(0)) {
      port = closed.getLocalPort();
    }
    PortException e = assertThrows(PortException.class, () -> Printer.open("tcp:127.0.0.1:" + port));
    assertEquals("PRNCFG_PORT_ERR_REFUSED", e.name());
  }

  @ParameterizedTest
  @EnumSource(Rig.Kind.class)
  void aSilentPrinterIsWaitedForOncePerReply(Rig.Kind kind) throws Exception {
    Printer printer = rig.open(kind, Map.of(), 300, "silent");
    long started = System.nanoTime();
    PrinterException e = assertThrows(PrinterException.class, () -> printer.readSwitches(5));
    long elapsedMs = (System.nanoTime() - started) / 1_000_000;
    assertEquals(-64, e.code());
    assertEquals("PRNCFG_ERR_NO_RESPONSE", e.name());
    assertEquals("The printer did not answer", e.meaning());
    assertTrue(e.getMessage().contains(e.meaning()), e.getMessage());
    assertFalse(e.mayBeInUserSettingMode() || e.mayHaveChanged());
    // The engine reads up to 16 times per reply; a whole timeout in each would
    // take 16 of them.
    assertTrue(elapsedMs < 8 * 300, elapsedMs + " ms");
  }

  // A write refused before user setting mode changed nothing; one that stopped
  // after the printer acknowledged it may have been set and left in the mode.
  // (A busy answer comes only through sim:; a TCP printer takes every byte.)
  @ParameterizedTest
  @CsvSource({
    "SIM, noack, false",
    "TCP, noack, false",
    "SIM, busy-after-enter=6, true",
  })
  void aFailedWriteSaysWhatItMayHaveLeftBehind(Rig.Kind kind, String fault, boolean after)
      throws Exception {
    Printer printer = rig.open(kind, Map.of(), fault);
    PrinterException e =
        assertThrows(PrinterException.class, () -> printer.writeSwitches(Map.of(5, "22222122")));
    assertEquals(-50, e.code());
    assertEquals(after, e.mayBeInUserSettingMode());
    assertEquals(after, e.mayHaveChanged());
    assertEquals(after, e.getMessage().contains("may still be in user setting mode"), e.getMessage());
  }

  @ParameterizedTest
  @EnumSource(
      value = Rig.Kind.class,
      names = {"SIM", "TCP"})
  void aPrinterThatIgnoresTheWriteFailsItsReadBack(Rig.Kind kind) throws Exception {
    Printer printer = rig.open(kind, Map.of(5, "00000000"), "ignore-set");
    ReadBackException e =
        assertThrows(ReadBackException.class, () -> printer.writeSwitches(Map.of(5, "22222122")));
    assertEquals(0, e.code());
    assertEquals("readback", e.name());
    assertEquals(5, e.switchNumber());
    assertEquals("22222122", e.sent());
    assertEquals("00000000", e.held());
    assertTrue(e.mayHaveChanged());
    ReadBackException settings =
        assertThrows(
            ReadBackException.class, () -> printer.setSettings(Map.of("switch8Bit2", true)));
    assertEquals(8, settings.switchNumber());
    assertEquals("22222212", settings.sent());
    // Without the read-back the ignored write goes unnoticed.
    printer.writeSwitches(Map.of(5, "22222122"), false);
    printer.setSettings(Map.of("switch8Bit2", true), false, false, false);
  }

  @Test
  void aSwitchThatDoesNotAnswerIsNamedWithTheSwitchesReadBeforeIt() throws Exception {
    Printer printer = rig.open(Rig.Kind.SIM, Map.of(8, "00000001"), 300, "switches=8");
    PrinterException read = assertThrows(PrinterException.class, () -> printer.readSwitches(8, 9));
    assertEquals(-64, read.code());
    assertEquals(Map.of(8, "00000001"), read.partial());
    assertTrue(read.getMessage().contains("may not have that switch"), read.getMessage());
    assertTrue(read.getMessage().contains("switch 9"), read.getMessage());

    PrinterException write =
        assertThrows(PrinterException.class, () -> printer.writeSwitches(Map.of(9, "00000001")));
    assertEquals(-64, write.code());
    assertTrue(write.mayHaveChanged());
    assertTrue(write.getMessage().contains("switch 9 gave no answer when read back"), write.getMessage());
  }

  /** A SocketPort whose named method throws, or whose read claims more bytes than it has room for. */
  private static final class Breaking implements PrinterPort {
    private final SocketPort inner;
    private final String method;
    private boolean spent;

    Breaking(Socket socket, String method) throws IOException {
      inner = new SocketPort(socket);
      this.method = method;
    }

    private boolean due(String name) {
      if (!spent && name.equals(method)) {
        spent = true;
        return true;
      }
      return false;
    }

    @Override
    public int read(byte[] buffer, int timeoutMs) throws Exception {
      if (due("read")) {
        throw new IOException("cable pulled");
      }
      int count = inner.read(buffer, timeoutMs);
      return due("read-too-much") ? buffer.length + 1 : count;
    }

    @Override
    public int write(byte[] data, int length, int timeoutMs) throws Exception {
      if (due("write")) {
        throw new IOException("broken pipe");
      }
      return inner.write(data, length, timeoutMs);
    }

    @Override
    public void prepare() throws Exception {
      if (due("prepare")) {
        throw new IllegalStateException("driver");
      }
      inner.prepare();
    }
  }

  @ParameterizedTest
  @CsvSource({
    "read, java.io.IOException",
    "write, java.io.IOException",
    "prepare, java.lang.IllegalStateException",
    "read-too-much, java.lang.IllegalStateException",
  })
  void aPortThatFailsIsAPortFailureWithItsCause(String method, String cause) throws Exception {
    try (Socket socket = rig.serve(Map.of(5, "00000100")).connect();
        Printer printer = Printer.over(new Breaking(socket, method))) {
      PrinterException e = assertThrows(PrinterException.class, () -> printer.readSwitches(5));
      assertEquals(-60, e.code());
      assertEquals("PRNCFG_ERR_PORT", e.name());
      assertEquals(cause, e.getCause().getClass().getName());
      String methodName = method.startsWith("read") ? "read" : method;
      assertTrue(e.getMessage().contains("The port's " + methodName + "() threw " + cause), e.getMessage());
      // The failure was the port's, once: the next call reads normally.
      assertEquals(Map.of(5, "00000100"), printer.readSwitches(5));
    }
  }

  @Test
  void aBusyPortIsOfferedTheBytesAgain() throws Exception {
    int[] calls = {0};
    try (Socket socket = rig.serve(Map.of()).connect()) {
      SocketPort inner = new SocketPort(socket);
      PrinterPort busyOnce =
          new PrinterPort() {
            @Override
            public int read(byte[] buffer, int timeoutMs) throws Exception {
              return inner.read(buffer, timeoutMs);
            }

            @Override
            public int write(byte[] data, int length, int timeoutMs) throws Exception {
              return calls[0]++ == 0 ? 0 : inner.write(data, length, timeoutMs);
            }
          };
      try (Printer printer = Printer.over(busyOnce, 2000)) {
        assertEquals(Map.of(1, "00000000"), printer.readSwitches(1));
      }
    }
  }

  @Test
  void aPrinterThatHangsUpIsAPortFailure() throws Exception {
    Sim server = rig.serve(Map.of());
    try (Socket socket = server.connect();
        Printer printer = Printer.over(new SocketPort(socket))) {
      assertEquals(Map.of(1, "00000000"), printer.readSwitches(1));
      server.close();
      PrinterException e = assertThrows(PrinterException.class, () -> printer.readSwitches(1));
      assertEquals(-60, e.code());
      assertInstanceOf(IOException.class, e.getCause());
    }
  }

  @Test
  void aSocketTheProgramClosedIsAPortFailure() throws Exception {
    Socket socket = rig.serve(Map.of()).connect();
    try (Printer printer = Printer.over(new SocketPort(socket))) {
      socket.close();
      PrinterException e = assertThrows(PrinterException.class, () -> printer.readSwitches(1));
      assertEquals(-60, e.code());
      assertInstanceOf(IOException.class, e.getCause());
    }
  }
}
