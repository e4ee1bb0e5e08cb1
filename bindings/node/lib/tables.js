"use strict";
// The tables of the C headers that the binding needs, read from tables.json
// (written from the headers, never by hand) into the shapes the code uses.

const tables = require("./tables.json");

const setting = tables.records.PrinterSetting;
const record = tables.records.MemorySwitchRecord;

module.exports = Object.freeze({
  version: tables.version,
  /** Option rows in the documented order: name, selectBit, switch, bit, inverted. */
  options: Object.freeze(tables.options.map((row) => Object.freeze({ ...row }))),
  /** code -> { name, meaning, cause } of every result of libprncfg. */
  results: new Map(tables.results.map((row) => [row.code, row])),
  /** code -> { name, meaning } of every PRNCFG_PORT_ERR_* result. */
  portResults: new Map(tables.portResults.map((row) => [row.code, row])),
  resultCode(name) {
    for (const row of tables.results) if (row.name === name) return row.code;
    throw new Error(`no result ${name} in the tables`);
  },
  switchRecordSize: record.size,
  switchRecordBitsOffset: record.fields.bits.offset,
  settingSize: setting.size,
  settingOffset(member) {
    const field = setting.fields[member];
    if (!field) throw new Error(`PrinterSetting has no member ${member}`);
    return field.offset;
  },
});
