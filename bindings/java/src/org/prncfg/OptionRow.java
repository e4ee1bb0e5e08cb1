// A row of the generated NativeTables.OPTIONS.
package org.prncfg;

/** One of the sixteen options of the printer-setting record. */
final class OptionRow {
  final String name;
  final int selectBit;
  final int switchNumber;
  final int bit;
  final boolean inverted;
  final int offset;

  OptionRow(String name, int selectBit, int switchNumber, int bit, boolean inverted, int offset) {
    this.name = name;
    this.selectBit = selectBit;
    this.switchNumber = switchNumber;
    this.bit = bit;
    this.inverted = inverted;
    this.offset = offset;
  }

  /** The value this option being on or off asks its switch bit to take. */
  int bitValue(boolean on) {
    return on != inverted ? 1 : 0;
  }
}
