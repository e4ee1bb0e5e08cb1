"use strict";
// The tables of the C headers that the binding needs, from tables.json,
// which bindings/generate/emit.py writes from bindings/tables.json.

const tables = require("./tables.json");

const options = Object.freeze(tables.options.map((row) => Object.freeze({ ...row })));

module.exports = Object.freeze({
  version: tables.version,
  /** Option rows in the documented order: name, selectBit, switch, bit, inverted, offset. */
  options,
  /** code -> { name, meaning, cause } of every result of libprncfg. */
  results: new Map(tables.results.map((row) => [row.code, row])),
  /** The texts of a value that is no result code. */
  unknownResult: tables.unknownResult,
  /** code -> { name, meaning } of every PRNCFG_PORT_ERR_* result. */
  portResults: new Map(tables.portResults.map((row) => [row.code, row])),
  resultCode(name) {
    const row = tables.results.find((result) => result.name === name);
    if (!row) throw new Error(`no result ${name} in the tables`);
    return row.code;
  },
  bitKeep: tables.bitKeep,
  switchRecordSize: tables.sizes.switchRecord,
  settingSize: tables.sizes.setting,
  selectMaskOffset: tables.sizes.selectMaskOffset,
  skipEnterOffset: tables.sizes.skipEnterOffset,
  skipExitOffset: tables.sizes.skipExitOffset,
});
