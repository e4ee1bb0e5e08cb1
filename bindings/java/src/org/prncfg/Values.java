// The utility's notation for switches and options, checked before anything
// is sent.
package org.prncfg;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;

final class Values {
  private Values() {}

  static final int DEFAULT_TIMEOUT_MS = 2000;
  static final int MAX_TIMEOUT_MS = 600000;
  // A near miss (a letter or two off) is most likely a typing slip.
  private static final int MAX_SUGGESTION_DISTANCE = 2;

  static int timeout(int timeoutMs) {
    if (timeoutMs < 1 || timeoutMs > MAX_TIMEOUT_MS) {
      throw new IllegalArgumentException(
          "timeoutMs must be between 1 and " + MAX_TIMEOUT_MS + " milliseconds, not " + timeoutMs);
    }
    return timeoutMs;
  }

  static int switchNumber(Integer number) {
    if (number == null) {
      throw new NullPointerException("a switch number is null");
    }
    if (number < 1 || number > 255) {
      throw new IllegalArgumentException(
          "switch " + number + ": the switch number must be between 1 and 255");
    }
    return number;
  }

  /** The switches to read: 1 to 8 when none is given; a number named twice is refused. */
  static int[] switchNumbers(int[] numbers) {
    if (numbers == null) {
      throw new NullPointerException("numbers is null");
    }
    if (numbers.length == 0) {
      return new int[] {1, 2, 3, 4, 5, 6, 7, 8};
    }
    Set<Integer> seen = new LinkedHashSet<>();
    for (int number : numbers) {
      switchNumber(number);
      if (!seen.add(number)) {
        throw new IllegalArgumentException("switch " + number + " is given twice; give it once");
      }
    }
    return numbers.clone();
  }

  /** The bit values 1 to 8 of a write (2 leaves a bit) from 8 characters, bit 8 first. */
  static byte[] bitValues(int number, String text) {
    if (text == null) {
      throw new NullPointerException("the bits of switch " + number + " are null");
    }
    if (text.length() != 8 || !text.chars().allMatch(c -> c >= '0' && c <= '2')) {
      throw new IllegalArgumentException(
          "switch "
              + number
              + ": \""
              + text
              + "\": the bits must be 8 characters, bit 8 first, each 0, 1 or 2 (2 leaves the"
              + " bit as it is)");
    }
    byte[] bits = new byte[8];
    for (int i = 0; i < 8; ++i) {
      bits[i] = (byte) (text.charAt(7 - i) - '0');
    }
    return bits;
  }

  /** Switch number to bit values, in switch order, so that one map always sends the same bytes. */
  static TreeMap<Integer, byte[]> switchWrites(Map<Integer, String> switches) {
    if (switches == null) {
      throw new NullPointerException("switches is null");
    }
    if (switches.isEmpty()) {
      throw new IllegalArgumentException("no switch to write; name at least one");
    }
    TreeMap<Integer, byte[]> writes = new TreeMap<>();
    for (Map.Entry<Integer, String> entry : switches.entrySet()) {
      int number = switchNumber(entry.getKey());
      writes.put(number, bitValues(number, entry.getValue()));
    }
    return writes;
  }

  static boolean keepsEveryBit(byte[] bits) {
    for (byte bit : bits) {
      if (bit != NativeTables.BIT_KEEP) {
        return false;
      }
    }
    return true;
  }

  /** Bit values 1 to 8 as the utility prints them: 8 characters, bit 8 first. */
  static String bitsText(byte[] bits) {
    StringBuilder text = new StringBuilder(8);
    for (int i = 7; i >= 0; --i) {
      text.append((char) ('0' + bits[i]));
    }
    return text.toString();
  }

  static OptionRow option(String name) {
    if (name == null) {
      throw new NullPointerException("an option name is null");
    }
    for (OptionRow row : NativeTables.OPTIONS) {
      if (row.name.equals(name)) {
        return row;
      }
    }
    String nearest = null;
    int best = MAX_SUGGESTION_DISTANCE + 1;
    for (OptionRow row : NativeTables.OPTIONS) {
      int distance = editDistance(name, row.name);
      if (distance < best) {
        best = distance;
        nearest = row.name;
      }
    }
    if (nearest != null) {
      throw new IllegalArgumentException(
          "'" + name + "' is not a setting; did you mean " + nearest + "?");
    }
    throw new IllegalArgumentException(
        "'" + name + "' is not a setting; the settings are " + String.join(", ", optionNames()));
  }

  static List<String> optionNames() {
    List<String> names = new ArrayList<>();
    for (OptionRow row : NativeTables.OPTIONS) {
      names.add(row.name);
    }
    return names;
  }

  /** The options to read: all sixteen, in the documented order, when none is given. */
  static List<OptionRow> optionsToRead(String[] names) {
    if (names == null) {
      throw new NullPointerException("names is null");
    }
    List<OptionRow> chosen = new ArrayList<>();
    if (names.length == 0) {
      for (OptionRow row : NativeTables.OPTIONS) {
        chosen.add(row);
      }
    }
    for (String name : names) {
      OptionRow row = option(name);
      if (chosen.contains(row)) {
        throw new IllegalArgumentException(name + " is given twice; give it once");
      }
      chosen.add(row);
    }
    return chosen;
  }

  /**
   * The options to write. Two options on one switch bit that ask for different
   * values of it are refused: the library would let the later one of its table win.
   */
  static LinkedHashMap<OptionRow, Boolean> optionsToWrite(Map<String, Boolean> values) {
    if (values == null) {
      throw new NullPointerException("values is null");
    }
    if (values.isEmpty()) {
      throw new IllegalArgumentException("no setting to write; name at least one");
    }
    LinkedHashMap<OptionRow, Boolean> chosen = new LinkedHashMap<>();
    for (Map.Entry<String, Boolean> entry : values.entrySet()) {
      OptionRow row = option(entry.getKey());
      Boolean on = entry.getValue();
      if (on == null) {
        throw new NullPointerException("the value of " + row.name + " is null");
      }
      for (Map.Entry<OptionRow, Boolean> earlier : chosen.entrySet()) {
        OptionRow other = earlier.getKey();
        if (other.switchNumber == row.switchNumber
            && other.bit == row.bit
            && other.bitValue(earlier.getValue()) != row.bitValue(on)) {
          throw new IllegalArgumentException(
              other.name
                  + " and "
                  + row.name
                  + " are the same bit of switch "
                  + row.switchNumber
                  + " and ask for different values of it; give one of them.");
        }
      }
      chosen.put(row, on);
    }
    return chosen;
  }

  // Edits (insert, delete, change, ignoring case) from a to b.
  private static int editDistance(String a, String b) {
    int[] row = new int[b.length() + 1];
    for (int j = 0; j <= b.length(); ++j) {
      row[j] = j;
    }
    for (int i = 1; i <= a.length(); ++i) {
      int diagonal = row[0];
      row[0] = i;
      for (int j = 1; j <= b.length(); ++j) {
        int above = row[j];
        boolean same = lower(a.charAt(i - 1)) == lower(b.charAt(j - 1));
        row[j] = Math.min(Math.min(row[j] + 1, row[j - 1] + 1), diagonal + (same ? 0 : 1));
        diagonal = above;
      }
    }
    return row[b.length()];
  }

  private static char lower(char c) {
    return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c;
  }
}
