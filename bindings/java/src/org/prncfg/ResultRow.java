// A row of the generated NativeTables.RESULTS and PORT_RESULTS.
package org.prncfg;

/** A result code with its name, meaning and cause. */
final class ResultRow {
  final int code;
  final String name;
  final String meaning;
  final String cause;

  ResultRow(int code, String name, String meaning, String cause) {
    this.code = code;
    this.name = name;
    this.meaning = meaning;
    this.cause = cause;
  }
}
