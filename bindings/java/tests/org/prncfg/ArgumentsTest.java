// Null arguments and what else the shared case table (CasesTest, which also
// runs every refusal over a port of its own) cannot say: a port that fails the
// test if it is called stands behind every printer here.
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
  void nullsAreRefusedAndANoOpWriteSendsNothing() {
    try (Printer printer = Printer.over(UNTOUCHABLE)) {
      Map<Integer, String> nullBits = new HashMap<>();
      nullBits.put(5, null);
      Map<String, Boolean> nullState = new HashMap<>();
      nullState.put("switch5Bit3", null);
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
