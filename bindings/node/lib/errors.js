"use strict";
// The errors of the binding, shaped as Node's own: `code` a string, `errno`
// the number, `name` the class's name.

const tables = require("./tables.js");

/**
 * The base of every error of the package but the TypeError and RangeError
 * of a bad argument. A closed printer rejects with one whose code is
 * "ERR_PRNCFG_CLOSED"; a library that cannot be found with
 * "ERR_PRNCFG_LIBRARY".
 */
class PrncfgError extends Error {
  /**
   * @param {string} message
   * @param {{code?: string, errno?: number, cause?: unknown}} [details]
   */
  constructor(message, details = {}) {
    super(message, details.cause === undefined ? undefined : { cause: details.cause });
    /** @type {string} */
    this.code = details.code ?? "ERR_PRNCFG";
    if (details.errno !== undefined) {
      /** @type {number|undefined} */
      this.errno = details.errno;
    }
  }
}

/** The port could not be opened: `code` is the PRNCFG_PORT_ERR_* name, `errno` its value. */
class PortError extends PrncfgError {
  /**
   * @param {number} errno the PRNCFG_PORT_ERR_* result of PrncfgPortOpen
   * @param {string} message the port library's sentence
   */
  constructor(errno, message) {
    const row = tables.portResults.get(errno);
    super(message || (row ? row.meaning : "the port could not be opened"),
      { code: row ? row.name : "PRNCFG_PORT_ERR_UNKNOWN", errno });
  }
}

/**
 * A printer call ended with a negative result of libprncfg: `code` is its
 * PRNCFG_ERR_* name, `errno` the number, `meaning` the library's line for it.
 */
class PrinterError extends PrncfgError {
  /**
   * @param {number|null} errno the result, or null for an error of no result
   * @param {string} message
   * @param {{mayBeInUserSettingMode?: boolean, mayHaveChanged?: boolean,
   *          partial?: Record<number, string>, code?: string, cause?: unknown}} [details]
   */
  constructor(errno, message, details = {}) {
    const row = errno === null ? null : tables.results.get(errno);
    super(message, {
      code: details.code ?? (row ? row.name : "PRNCFG_ERR_UNKNOWN"),
      errno: errno === null ? undefined : errno,
      cause: details.cause,
    });
    /** @type {string} */
    this.meaning = row ? row.meaning : "";
    /** @type {boolean} */
    this.mayBeInUserSettingMode = Boolean(details.mayBeInUserSettingMode);
    /** @type {boolean} */
    this.mayHaveChanged = Boolean(details.mayHaveChanged);
    /** @type {Record<number, string>} */
    this.partial = details.partial ?? {};
  }
}

/** What a read-back that found other bits says, by what was written. */
const NOT_HELD = {
  write: "The printer did not take the write: read back, its switches do not hold the bits sent " +
    "(bits 8..1, 2 = left as it was).",
  settings: "The printer did not take the settings: read back, their switches do not hold the " +
    "bits sent (bits 8..1, 2 = left as it was).",
};

/**
 * A write was sent, and reading it back showed the printer holding other
 * bits: `switch`, `sent` (2 for a bit left as it was) and `held`. Its `code`
 * is "ERR_PRNCFG_READBACK" (no library result: `errno` is undefined).
 */
class ReadBackError extends PrinterError {
  /**
   * @param {number} switchNumber the first switch that differs
   * @param {string} sent its bits as sent
   * @param {string} held its bits as read back
   * @param {"write"|"settings"} [written] what was written
   */
  constructor(switchNumber, sent, held, written = "write") {
    super(null,
      `${NOT_HELD[written]} Switch ${switchNumber} holds ${held} where ${sent} was sent.`,
      { code: "ERR_PRNCFG_READBACK", mayHaveChanged: true });
    /** @type {string} */
    this.meaning = "The printer did not take the write";
    /** @type {number} */
    this.switch = switchNumber;
    /** @type {string} */
    this.sent = sent;
    /** @type {string} */
    this.held = held;
  }
}

for (const type of [PrncfgError, PortError, PrinterError, ReadBackError]) {
  Object.defineProperty(type.prototype, "name", {
    value: type.name, writable: true, enumerable: false, configurable: true,
  });
}

module.exports = { PrncfgError, PortError, PrinterError, ReadBackError };
