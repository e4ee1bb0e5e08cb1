"use strict";
// The utility's notation for switches and options, and every refusal of a
// bad argument, checked before anything is sent (docs/bindings.md): a
// RangeError for a number outside its range, a TypeError for any other bad
// value or a value of the wrong type, with Node's codes for each.

const tables = require("./tables.js");

const OPTION_NAMES = Object.freeze(tables.options.map((row) => row.name));
const OPTIONS = new Map(tables.options.map((row) => [row.name, row]));
const DEFAULT_SWITCHES = Object.freeze([1, 2, 3, 4, 5, 6, 7, 8]);
const MAX_TIMEOUT_MS = 600000;
const DEFAULT_TIMEOUT_MS = 2000;

function typeError(message) {
  const error = new TypeError(message);
  error.code = "ERR_INVALID_ARG_TYPE";
  return error;
}

function rangeError(message) {
  const error = new RangeError(message);
  error.code = "ERR_OUT_OF_RANGE";
  return error;
}

function valueError(message) {
  const error = new TypeError(message);
  error.code = "ERR_INVALID_ARG_VALUE";
  return error;
}

function describe(value) {
  if (value === null) return "null";
  if (Array.isArray(value)) return "an array";
  if (typeof value === "string") return `the string ${JSON.stringify(value)}`;
  if (typeof value === "object") return "an object";
  return `${typeof value} ${String(value)}`;
}

function isIterable(value) {
  return value != null && typeof value !== "string" && typeof value[Symbol.iterator] === "function";
}

function isPlainObject(value) {
  if (value === null || typeof value !== "object") return false;
  const prototype = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
}

/** A switch number, 1 to 255. */
function switchNumber(value) {
  if (typeof value !== "number" || !Number.isInteger(value)) {
    throw typeError(`a switch number is an integer from 1 to 255, not ${describe(value)}`);
  }
  if (value < 1 || value > 255) {
    throw rangeError(`switch ${value}: the switch number must be between 1 and 255`);
  }
  return value;
}

/** The switches of a read: 1 to 8 when none are given, else a non-empty list without repeats. */
function switchNumbers(switches) {
  if (switches === undefined) return DEFAULT_SWITCHES.slice();
  if (!isIterable(switches)) {
    throw typeError(`switches are an array of numbers such as [1, 5, 8], not ${describe(switches)}`);
  }
  const numbers = [];
  for (const value of switches) {
    const number = switchNumber(value);
    if (numbers.includes(number)) {
      throw valueError(`switch ${number} is given twice; give it once`);
    }
    numbers.push(number);
  }
  if (numbers.length === 0) throw valueError("no switch to read; name at least one, or none for switches 1 to 8");
  return numbers;
}

/** 8 characters 0, 1 or 2, bit 8 first, as the bit values of bits 1 to 8. */
function bitValues(number, bits) {
  if (typeof bits !== "string") {
    throw typeError(`the bits of switch ${number} are a string of 8 characters, not ${describe(bits)}`);
  }
  if (!/^[012]{8}$/.test(bits)) {
    throw valueError(`switch ${number}: ${JSON.stringify(bits)}: the bits must be 8 characters, ` +
      "bit 8 first, each 0, 1 or 2 (2 leaves the bit as it is)");
  }
  return Array.from(bits).reverse().map(Number);
}

function entries(value, what, example) {
  if (value instanceof Map) return Array.from(value.entries());
  if (isPlainObject(value)) return Object.entries(value);
  throw typeError(`${what} are an object such as ${example}, not ${describe(value)}`);
}

/** [number, bit values] for every entry of { 5: "22222122" } or a Map of the same. */
function switchWrites(switches) {
  const writes = [];
  for (const [key, bits] of entries(switches, "switches to write", "{ 5: \"22222122\" }")) {
    const number = switchNumber(typeof key === "string" && /^\d+$/.test(key) ? Number(key) : key);
    if (writes.some(([earlier]) => earlier === number)) {
      throw valueError(`switch ${number} is given twice; give it once`);
    }
    writes.push([number, bitValues(number, bits)]);
  }
  if (writes.length === 0) throw valueError("no switch to write; name at least one");
  return writes;
}

/** Bit values 1 to 8 as the utility prints them: 8 characters, bit 8 first. */
function bitsText(values) {
  let text = "";
  for (let index = 7; index >= 0; index -= 1) text += String(values[index]);
  return text;
}

function distance(a, b) {
  const row = Array.from({ length: b.length + 1 }, (_, index) => index);
  for (let i = 1; i <= a.length; i += 1) {
    let diagonal = row[0];
    row[0] = i;
    for (let j = 1; j <= b.length; j += 1) {
      const above = row[j];
      row[j] = Math.min(row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] === b[j - 1] ? 0 : 1));
      diagonal = above;
    }
  }
  return row[b.length];
}

/**
 * The utility's nearest option to a name that is not one: the fewest edits
 * ignoring case, the first of equals in the documented order, none beyond two.
 */
function nearestOption(name) {
  let best = null;
  let bestDistance = 3;
  for (const known of OPTION_NAMES) {
    const edits = distance(name.toLowerCase(), known.toLowerCase());
    if (edits < bestDistance) {
      best = known;
      bestDistance = edits;
    }
  }
  return best;
}

/** The table's row of an option name, or a RangeError naming the nearest option. */
function option(name) {
  if (typeof name !== "string") {
    throw typeError(`an option name is a string such as "switch5Bit3", not ${describe(name)}`);
  }
  const row = OPTIONS.get(name);
  if (row) return row;
  const nearest = nearestOption(name);
  throw valueError(nearest
    ? `${JSON.stringify(name)} is not a setting; did you mean ${nearest}?`
    : `${JSON.stringify(name)} is not a setting; the settings are ${OPTION_NAMES.join(", ")}`);
}

/** The options to read: all sixteen in the documented order when none are given. */
function optionNames(names) {
  if (names === undefined) return OPTION_NAMES.slice();
  if (!isIterable(names)) {
    throw typeError(`option names are an array of strings such as ["switch5Bit3"], not ${describe(names)}`);
  }
  const chosen = [];
  for (const name of names) {
    option(name);
    if (chosen.includes(name)) throw valueError(`${name} is given twice; give it once`);
    chosen.push(name);
  }
  if (chosen.length === 0) throw valueError("no setting to read; name at least one, or none for all sixteen");
  return chosen;
}

/** The bit an option asks its switch bit to take. */
function bitValue(row, on) {
  return on !== row.inverted ? 1 : 0;
}

/** [row, on] for every entry of { switch5Bit3: true }, refusing two that want one bit both ways. */
function optionValues(values) {
  const chosen = [];
  for (const [name, on] of entries(values, "options to set", "{ switch5Bit3: true }")) {
    const row = option(name);
    if (typeof on !== "boolean") {
      throw typeError(`option ${name} is set with true or false, not ${describe(on)}`);
    }
    for (const [earlier, earlierOn] of chosen) {
      if (earlier.switch === row.switch && earlier.bit === row.bit &&
          bitValue(earlier, earlierOn) !== bitValue(row, on)) {
        throw valueError(`${earlier.name} and ${row.name} are the same bit of switch ${row.switch} ` +
          "and ask for different values of it; give one of them.");
      }
    }
    chosen.push([row, on]);
  }
  if (chosen.length === 0) throw valueError("no setting to write; name at least one");
  return chosen;
}

/** A timeout in milliseconds, 1 to 600000; 2000 when none is given. */
function timeout(value) {
  if (value === undefined) return DEFAULT_TIMEOUT_MS;
  if (typeof value !== "number" || !Number.isInteger(value)) {
    throw typeError(`timeoutMs is an integer number of milliseconds, not ${describe(value)}`);
  }
  if (value < 1 || value > MAX_TIMEOUT_MS) {
    throw rangeError(`timeoutMs must be between 1 and ${MAX_TIMEOUT_MS} milliseconds, not ${value}`);
  }
  return value;
}

/** A boolean option of a call, with its default. */
function flag(name, value, fallback) {
  if (value === undefined) return fallback;
  if (typeof value !== "boolean") throw typeError(`${name} is true or false, not ${describe(value)}`);
  return value;
}

/** The options object of a call: undefined or a plain object holding only the known keys. */
function callOptions(value, known) {
  if (value === undefined) return {};
  if (!isPlainObject(value)) throw typeError(`the options are an object, not ${describe(value)}`);
  for (const key of Object.keys(value)) {
    if (!known.includes(key)) {
      throw valueError(`${JSON.stringify(key)} is not an option of this call; it takes ${known.join(", ")}`);
    }
  }
  return value;
}

module.exports = {
  OPTION_NAMES, bitValue, bitsText, callOptions, flag, option, optionNames, optionValues,
  switchNumbers, switchWrites, timeout, typeError, valueError,
};
