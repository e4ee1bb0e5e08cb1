// Refusals before anything is sent: a port that fails the test if it is
// called stands behind every printer here.
package org.prncfg;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.util.HashMap;
import java.util.LinkedHashMap;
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

  private static <T extends Throwable> T refused(Class<T> kind, Executable call) {
    return assertThrows(kind, call);
  }

  @Test
  void timeoutsOutsideOneToSixHundredThousandAreRefused() {
    for (int timeout : new int[] {0, -1, 600001}) {
      IllegalArgumentException e =
          refused(IllegalArgumentException.class, () -> Printer.over(UNTOUCHABLE, timeout));
      assertTrue(e.getMessage().contains("timeoutMs"), e.getMessage());
      refused(IllegalArgumentException.class, () -> Printer.open("sim:", timeout));
    }
    try (Printer printer = Printer.over(UNTOUCHABLE, 600000)) {
      assertEquals(600000, printer.timeoutMs());
    }
    try (Printer printer = Printer.over(UNTOUCHABLE)) {
      assertEquals(2000, printer.timeoutMs());
    }
  }

  @Test
  void badSwitchNumbersAndBitsAreRefused() {
    try (Printer printer = Printer.over(UNTOUCHABLE)) {
      refused(IllegalArgumentException.class, () -> printer.readSwitches(0));
      refused(IllegalArgumentException.class, () -> printer.readSwitches(256));
      IllegalArgumentException twice =
          refused(IllegalArgumentException.class, () -> printer.readSwitches(5, 1, 5));
      assertTrue(twice.getMessage().contains("switch 5"), twice.getMessage());
      refused(NullPointerException.class, () -> printer.readSwitches((int[]) null));
      for (String bits : new String[] {"2222212", "222221222", "22222132", "0000000x", ""}) {
        IllegalArgumentException e =
            refused(IllegalArgumentException.class, () -> printer.writeSwitches(Map.of(5, bits)));
        assertTrue(e.getMessage().startsWith("switch 5"), e.getMessage());
      }
      refused(IllegalArgumentException.class, () -> printer.writeSwitches(Map.of(0, "22222222")));
      refused(IllegalArgumentException.class, () -> printer.writeSwitches(Map.of()));
      Map<Integer, String> nullBits = new HashMap<>();
      nullBits.put(5, null);
      refused(NullPointerException.class, () -> printer.writeSwitches(nullBits));
    }
  }

  @Test
  void unknownOptionsAreRefusedWithTheNearestName() {
    try (Printer printer = Printer.over(UNTOUCHABLE)) {
      IllegalArgumentException caseOff =
          refused(IllegalArgumentException.class, () -> printer.getSettings("Switch5bit3"));
      assertTrue(caseOff.getMessage().contains("did you mean switch5Bit3?"), caseOff.getMessage());
      IllegalArgumentException typo =
          refused(
              IllegalArgumentException.class,
              () -> printer.setSettings(Map.of("switch8Bit6Invertd", true)));
      assertTrue(typo.getMessage().contains("did you mean switch8Bit6Inverted?"), typo.getMessage());
      IllegalArgumentException far =
          refused(IllegalArgumentException.class, () -> printer.getSettings("cutter"));
      assertTrue(far.getMessage().contains("switch1Bit1"), far.getMessage());
      refused(IllegalArgumentException.class, () -> printer.getSettings("switch5Bit3", "switch5Bit3"));
    }
  }

  @Test
  void twoOptionsAskingForDifferentValuesOfOneBitAreRefused() {
    try (Printer printer = Printer.over(UNTOUCHABLE)) {
      String[][] conflicts = {
        {"switch6Bit1", "true", "switch6Bit1Alt", "false"},
        {"switch8Bit1", "true", "switch8Bit1Inverted", "true"},
        {"switch8Bit8Inverted", "false", "switch8Bit8", "false"},
      };
      for (String[] pair : conflicts) {
        for (int first = 0; first < 2; ++first) {
          Map<String, Boolean> values = new LinkedHashMap<>();
          int second = 1 - first;
          values.put(pair[2 * first], Boolean.valueOf(pair[2 * first + 1]));
          values.put(pair[2 * second], Boolean.valueOf(pair[2 * second + 1]));
          IllegalArgumentException e =
              refused(IllegalArgumentException.class, () -> printer.setSettings(values));
          assertTrue(e.getMessage().contains("give one of them"), e.getMessage());
        }
      }
    }
  }
}
