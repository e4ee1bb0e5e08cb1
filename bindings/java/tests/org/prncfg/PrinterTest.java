// Reads, writes with their read-back, settings and progress, through each way
// of reaching a printer, and the printer's life: close twice, use after close.
package org.prncfg;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.net.Socket;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;

class PrinterTest extends WithRig {
  @ParameterizedTest
  @EnumSource(Rig.Kind.class)
  void readsSwitchesInTheOrderAskedAndOneToEightByDefault(Rig.Kind kind) throws Exception {
    Printer printer = rig.open(kind, Map.of(1, "10000001", 5, "00000100", 8, "00000001"));
    Map<Integer, String> bits = printer.readSwitches(8, 1, 5);
    assertEquals(List.of(8, 1, 5), new ArrayList<>(bits.keySet()));
    assertEquals(Map.of(1, "10000001", 5, "00000100", 8, "00000001"), bits);
    Map<Integer, String> all = printer.readSwitches();
    assertEquals(List.of(1, 2, 3, 4, 5, 6, 7, 8), new ArrayList<>(all.keySet()));
    assertEquals("00000100", all.get(5));
  }

  @ParameterizedTest
  @EnumSource(Rig.Kind.class)
  void writesLeaveTheBitsGivenAsTwoAndAreReadBack(Rig.Kind kind) throws Exception {
    Printer printer = rig.open(kind, Map.of(5, "10000001"));
    printer.writeSwitches(Map.of(5, "22222122", 7, "11110000"));
    assertEquals(Map.of(5, "10000101", 7, "11110000"), printer.readSwitches(5, 7));
  }

  @Test
  void aWriteIsReadBackAndSkippingItReadsNothing() throws Exception {
    Printer printer = rig.open(Rig.Kind.TCP, Map.of());
    printer.writeSwitches(Map.of(5, "22222122"));
    printer.writeSwitches(Map.of(6, "00000001"), false);
    // The library reads nothing after a set command: a read of its own marks
    // the end of the unverified write for the log.
    printer.readSwitches(6);
    List<String> log = rig.server.stopAndReadLog();
    List<String> commands = new ArrayList<>();
    for (String line : log) {
      if (line.matches("(read|set|enter|exit).*")) {
        commands.add(line);
      }
    }
    assertEquals(List.of("enter", "set 5", "exit", "read 5", "enter", "set 6", "exit", "read 6"),
        commands);
  }

  @Test
  void theLogHoldsEveryCommandAnsweredBeforeTheStop() throws Exception {
    // A burst of reads in one write: the sim logs them all, then answers them
    // all, so the last lines are still in the pipe when the last reply comes.
    int count = 600;
    ByteArrayOutputStream burst = new ByteArrayOutputStream();
    List<String> expected = new ArrayList<>();
    for (int i = 0; i < count; ++i) {
      int number = 1 + i % 8;
      burst.write(new byte[] {0x1D, 0x28, 0x45, 0x02, 0x00, 0x04, (byte) number});
      expected.add("read " + number);
    }
    Sim server = rig.serve(Map.of());
    try (Socket socket = server.connect()) {
      socket.getOutputStream().write(burst.toByteArray());
      // Each reply is 37 21, eight digits and a NUL.
      socket.getInputStream().readNBytes(count * 11);
      List<String> reads = new ArrayList<>();
      for (String line : server.stopAndReadLog()) {
        if (line.startsWith("read ")) {
          reads.add(line);
        }
      }
      assertEquals(expected, reads);
    }
  }

  @ParameterizedTest
  @EnumSource(
      value = Rig.Kind.class,
      names = {"TCP", "SIM"})
  void settingsAreTheirSwitchBitsInTheDocumentedOrder(Rig.Kind kind) throws Exception {
    // switch5Bit1Inverted is bit 1 of switch 5 negated; switch8Bit8 bit 8 of switch 8.
    Printer printer = rig.open(kind, Map.of(5, "00000101", 8, "10000000"));
    Map<String, Boolean> all = printer.getSettings();
    assertEquals(Printer.optionNames(), new ArrayList<>(all.keySet()));
    assertEquals(true, all.get("switch5Bit3"));
    assertEquals(false, all.get("switch5Bit1Inverted"));
    assertEquals(true, all.get("switch8Bit8"));
    assertEquals(false, all.get("switch8Bit8Inverted"));
    assertEquals(false, all.get("switch1Bit1"));

    Map<String, Boolean> values = new LinkedHashMap<>();
    values.put("switch5Bit3", false);
    values.put("switch5Bit1Inverted", true);
    values.put("switch8Bit2", true);
    printer.setSettings(values);
    assertEquals(Map.of(5, "00000000", 8, "10000010"), printer.readSwitches(5, 8));
    assertEquals(
        List.of("switch8Bit2", "switch5Bit3"),
        new ArrayList<>(printer.getSettings("switch8Bit2", "switch5Bit3").keySet()));
  }

  @Test
  void progressIsReportedInOrderForReadsAndWrites() throws Exception {
    Printer printer = rig.open(Rig.Kind.SIM);
    List<Integer> seen = new ArrayList<>();
    ProgressListener listener = seen::add;
    printer.addProgressListener(listener);
    printer.readSwitches(1, 2, 3);
    assertEquals(List.of(0, 0, 33, 66, 100), seen);
    seen.clear();
    printer.writeSwitches(Map.of(5, "22222122"), false);
    assertEquals(List.of(0, 20, 40, 60, 80, 100), seen);
    seen.clear();
    // The read-back is a read of its own, reported after the write.
    printer.writeSwitches(Map.of(5, "22222022"));
    assertEquals(List.of(0, 20, 40, 60, 80, 100, 0, 0, 100), seen);
    printer.removeProgressListener(listener);
    seen.clear();
    printer.readSwitches(1);
    assertEquals(List.of(), seen);
  }

  @Test
  void aListenerThatThrowsIsThrownOnceTheOperationIsDone() throws Exception {
    Printer printer = rig.open(Rig.Kind.SIM);
    List<Integer> later = new ArrayList<>();
    ProgressListener throwing =
        percent -> {
          throw new IllegalStateException("listener " + percent);
        };
    printer.addProgressListener(throwing);
    printer.addProgressListener(later::add);
    IllegalStateException thrown =
        assertThrows(IllegalStateException.class, () -> printer.writeSwitches(Map.of(5, "22222122"), false));
    assertEquals("listener 0", thrown.getMessage());
    // The write went through all the same, and the other listener heard all of it.
    assertEquals(List.of(0, 20, 40, 60, 80, 100), later);
    printer.removeProgressListener(throwing);
    assertEquals("00000100", printer.readSwitches(5).get(5));
  }

  @Test
  void aListenerCannotUseOrCloseItsPrinter() throws Exception {
    Printer printer = rig.open(Rig.Kind.SIM);
    List<Throwable> caught = new ArrayList<>();
    printer.addProgressListener(
        percent -> {
          for (Runnable call : List.<Runnable>of(() -> printer.readSwitches(1), printer::close)) {
            try {
              call.run();
            } catch (IllegalStateException e) {
              caught.add(e);
            }
          }
        });
    printer.readSwitches(1);
    assertEquals(2 * 3, caught.size());
    assertFalse(printer.isClosed());
  }

  @ParameterizedTest
  @EnumSource(Rig.Kind.class)
  void closeTwiceIsHarmlessAndUseAfterCloseIsRefused(Rig.Kind kind) throws Exception {
    Printer printer = rig.open(kind);
    printer.close();
    printer.close();
    assertTrue(printer.isClosed());
    List<Runnable> uses =
        List.of(
            () -> printer.readSwitches(1),
            () -> printer.writeSwitches(Map.of(1, "22222221")),
            () -> printer.getSettings(),
            () -> printer.setSettings(Map.of("switch5Bit3", true)));
    for (Runnable use : uses) {
      IllegalStateException e = assertThrows(IllegalStateException.class, use::run);
      assertEquals("the printer is closed", e.getMessage());
    }
  }
}
