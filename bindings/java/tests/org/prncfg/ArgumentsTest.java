// Refusals reach no port: a port that fails the test if it is called stands
// behind every printer here. (What is refused, and with which words, is in
// the shared case table: CasesTest.)
package org.prncfg;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.fail;

import java.util.HashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class ArgumentsTest {
  private static final PrinterPort UNTOUCHABLE =
      new PrinterPort() {
        @Override
        public int read(byte[] buffer, int timeoutMs) {
          return fail("read() was called");
        }

        @Override
        public int write(byte[] data, int length, int timeoutMs) {
          return fail("write() was called");
        }

        @Override
        public void prepare() {
          fail("prepare() was called");
        }
      };

  @Test
  void aRefusedCallSendsNothing() {
    try (Printer printer = Printer.over(UNTOUCHABLE)) {
      Map<Integer, String> nullBits = new HashMap<>();
      nullBits.put(5, null);
      Map<String, Boolean> nullState = new HashMap<>();
      nullState.put("switch5Bit3", null);
      List<Executable> illegal =
          List.of(
              () -> printer.readSwitches(5, 256),
              () -> printer.readSwitches(5, 5),
              () -> printer.writeSwitches(Map.of(5, "2222212")),
              () -> printer.writeSwitches(Map.of()),
              () -> printer.getSettings("switch5bit3"),
              () -> printer.setSettings(Map.of("switch8Bit1", true, "switch8Bit1Inverted", true)));
      for (Executable call : illegal) {
        assertThrows(IllegalArgumentException.class, call);
      }
      List<Executable> nulls =
          List.of(
              () -> printer.readSwitches((int[]) null),
              () -> printer.writeSwitches(nullBits),
              () -> printer.getSettings((String) null),
              () -> printer.setSettings(nullState),
              () -> printer.addProgressListener(null));
      for (Executable call : nulls) {
        assertThrows(NullPointerException.class, call);
      }
      // A write that leaves every bit as it is needs no printer at all.
      printer.writeSwitches(Map.of(5, "22222222", 6, "22222222"));
    }
  }

  @Test
  void theTimeoutOfAnOwnPortIsCheckedAndDefaultsToTwoSeconds() {
    for (int timeout : new int[] {0, -1, 600001}) {
      assertThrows(IllegalArgumentException.class, () -> Printer.over(UNTOUCHABLE, timeout));
    }
    assertThrows(NullPointerException.class, () -> Printer.over(null));
    try (Printer printer = Printer.over(UNTOUCHABLE, 600000)) {
      assertEquals(600000, printer.timeoutMs());
    }
    try (Printer printer = Printer.over(UNTOUCHABLE)) {
      assertEquals(2000, printer.timeoutMs());
    }
  }
}
