"use strict";
/**
 * prncfg: read and change the memory switches and the sixteen options of a
 * thermal receipt printer from Node.js, through libprncfg and libprncfg-port.
 *
 * Every printer runs on a worker thread of its own: a call never blocks the
 * event loop and never takes a thread of libuv's shared pool, so file and
 * DNS calls go on while a slow or silent printer is waited for.
 *
 * @module prncfg
 */

const os = require("node:os");
const path = require("node:path");
const { Worker } = require("node:worker_threads");

const tables = require("./lib/tables.js");
const values = require("./lib/values.js");
const { PrncfgError, PortError, PrinterError, ReadBackError } = require("./lib/errors.js");

const WORKER = path.join(__dirname, "lib", "worker.js");
const OK = tables.resultCode("PRNCFG_OK");
const NO_RESPONSE = tables.resultCode("PRNCFG_ERR_NO_RESPONSE");
const PRINTER_BUSY = tables.resultCode("PRNCFG_ERR_PRINTER");
const MEMORY = tables.resultCode("PRNCFG_ERR_MEMORY");
const RECORD_SIZE = tables.switchRecordSize;
// A record is its number, then the values of bits 1 to 8.
const BITS = 1;
const KEEP = tables.bitKeep;
// A write reports 0, 20, 40, 60, 80, 100: 60 once the printer acknowledged
// user setting mode (the set command follows at once), 100 once it was ended.
const USER_MODE_ENTERED = 60;
const USER_MODE_ENDED = 100;
const STILL_IN_USER_MODE =
  "The printer may still be in user setting mode; switch it off and on before using it.";
const TOKEN = Symbol("prncfg.Printer");
// PrinterSetting's members are in the machine's own byte order.
const LITTLE_ENDIAN = os.endianness() === "LE";

function closedError() {
  return new PrncfgError("the printer is closed", { code: "ERR_PRNCFG_CLOSED" });
}

function libraryError(message) {
  return new PrncfgError(message, { code: "ERR_PRNCFG_LIBRARY" });
}

function workerEnded(detail) {
  return new PrncfgError(`the printer's worker thread ended: ${detail}`, { code: "ERR_PRNCFG_WORKER" });
}

/** The utility's sentence for a result: the meaning, its name and number, then the hints. */
function failureMessage(result, operation, hints) {
  const row = tables.results.get(result);
  let meaning = (row ?? tables.unknownResult).meaning;
  if (operation === "read" && result === PRINTER_BUSY) {
    meaning = "The printer did not take the read request: it stayed busy";
  }
  const name = (row ?? tables.unknownResult).name;
  return [`${meaning} (${name}, ${result}).`, ...hints.filter(Boolean)].join(" ");
}

/** What the last progress report of a failed write says of the printer, as the utility reads it. */
function writeFailureFlags(last) {
  return {
    mayBeInUserSettingMode: last >= USER_MODE_ENTERED && last < USER_MODE_ENDED,
    mayHaveChanged: last >= USER_MODE_ENTERED,
  };
}

function checkProgress(progress) {
  if (progress !== undefined && typeof progress !== "function") {
    throw values.typeError("progress is a function taking the percentage");
  }
  return progress;
}

function recordsFor(numbers, bits) {
  const records = new Uint8Array(numbers.length * RECORD_SIZE);
  numbers.forEach((number, index) => {
    records[index * RECORD_SIZE] = number;
    records.fill(KEEP, index * RECORD_SIZE + BITS, index * RECORD_SIZE + BITS + 8);
    if (bits) records.set(bits[index], index * RECORD_SIZE + BITS);
  });
  return records;
}

function recordBits(records, index) {
  return records.subarray(index * RECORD_SIZE + BITS, index * RECORD_SIZE + BITS + 8);
}

/**
 * The worker of one printer and the calls sent to it. The worker's listeners
 * reach this, never the Printer, so that a Printer nobody holds can be
 * collected and its worker told to close.
 */
class Channel {
  constructor(worker, progress) {
    this.worker = worker;
    this.progress = progress;
    this.pending = new Map();
    this.nextId = 1;
    this.ended = null;
    worker.on("message", (message) => this.receive(message));
    worker.on("error", (error) => this.end(workerEnded(error.message)));
    worker.on("exit", (code) => this.end(workerEnded(`exit code ${code}`)));
    // An idle printer does not keep the process alive; a running call does.
    worker.unref();
  }

  receive(message) {
    const call = this.pending.get(message.id);
    if (call === undefined) return;
    if (message.type === "progress") {
      if (call.progressError === undefined) {
        try {
          this.progress(message.percent);
        } catch (error) {
          call.progressError = error;
        }
      }
      return;
    }
    this.pending.delete(message.id);
    if (this.pending.size === 0) this.worker.unref();
    call.resolve({ ...message, progressError: call.progressError });
  }

  end(error) {
    if (this.ended === null) this.ended = error;
    for (const call of this.pending.values()) call.reject(this.ended);
    this.pending.clear();
  }

  /** Sends one library call to the worker; resolves with its reply. */
  call(op, payload) {
    if (this.ended !== null) return Promise.reject(this.ended);
    return new Promise((resolve, reject) => {
      const id = this.nextId++;
      this.pending.set(id, { resolve, reject, progressError: undefined });
      if (this.pending.size === 1) this.worker.ref();
      this.worker.postMessage({ id, op, ...payload });
    });
  }

  /** Asks the worker to close the port and end; resolves once it has. */
  close() {
    return new Promise((resolve) => {
      if (this.ended !== null) {
        resolve();
        return;
      }
      this.worker.ref();
      this.worker.once("exit", () => resolve());
      this.worker.postMessage({ op: "close" });
    });
  }
}

// A Printer collected unclosed has its port closed then.
const unclosed = new FinalizationRegistry((channel) => {
  if (channel.ended === null) channel.worker.postMessage({ op: "close" });
});

/**
 * A printer reached through a port URI, made by {@link open}. Every method
 * returns a Promise; calls on one Printer run one after the other in the
 * order made, and separate Printers run side by side.
 */
class Printer {
  #channel;
  #queue = Promise.resolve();
  #closing = null;
  #timeoutMs;

  /** @hideconstructor Printers are made by {@link open}. */
  constructor(token, worker, timeoutMs, progress) {
    if (token !== TOKEN) throw new TypeError("a Printer is made by prncfg.open(uri)");
    this.#channel = new Channel(worker, progress);
    this.#timeoutMs = timeoutMs;
    unclosed.register(this, this.#channel, this);
  }

  /** How long a silent printer is waited for, in milliseconds. */
  get timeoutMs() {
    return this.#timeoutMs;
  }

  /** True once {@link Printer#close} has been called. */
  get closed() {
    return this.#closing !== null;
  }

  #call(op, payload) {
    return this.#channel.call(op, payload);
  }

  /** Runs task after every call made before it. */
  #enqueue(task) {
    if (this.#closing !== null) return Promise.reject(closedError());
    const run = this.#queue.then(task);
    this.#queue = run.catch(() => {});
    return run;
  }

  /** Throws for a failed call, or for an error of the progress callback after a good one. */
  #check(reply, operation, { afterWrite = false, hint = "", partial } = {}) {
    if (reply.result === OK) {
      if (reply.progressError !== undefined) throw reply.progressError;
      return;
    }
    const flags = operation === "write"
      ? writeFailureFlags(reply.last)
      : { mayBeInUserSettingMode: false, mayHaveChanged: afterWrite };
    const hints = [hint, flags.mayBeInUserSettingMode ? STILL_IN_USER_MODE : ""];
    throw new PrinterError(reply.result, failureMessage(reply.result, operation, hints), {
      ...flags, partial, cause: reply.progressError,
    });
  }

  /**
   * Reads switches; `written` names the write a read-back follows ("The write of switch 5"),
   * undefined for a read.
   */
  async #read(numbers, written) {
    const reply = await this.#call("read", { records: recordsFor(numbers) });
    const read = {};
    let missing = -1;
    numbers.forEach((number, index) => {
      const bits = recordBits(reply.records, index);
      if (bits[0] === KEEP) {
        if (missing < 0) missing = index;
      } else if (missing < 0) {
        read[number] = values.bitsText(bits);
      }
    });
    let hint = "";
    if (reply.result === NO_RESPONSE && missing >= 0 && written !== undefined) {
      hint = `${written} was sent; switch ${numbers[missing]} gave no answer when read back, ` +
        "so the printer may not have it.";
    } else if (reply.result === NO_RESPONSE && missing > 0) {
      hint = `The printer answered for switch ${numbers[missing - 1]} but not for switch ` +
        `${numbers[missing]}, so it may not have that switch.`;
    } else if (reply.result !== OK && written !== undefined) {
      hint = `${written} was sent, but the printer's reply to the read-back could not be read, ` +
        "so what it holds now is unknown.";
    }
    this.#check(reply, "read", { afterWrite: written !== undefined, hint, partial: read });
    return read;
  }

  /**
   * Reads back what a write sent: `sent` maps a switch to its 8 bit values (2 = not sent);
   * `written` ("write" or "settings") words the error.
   */
  async #readBack(sent, written) {
    const numbers = Array.from(sent.keys());
    const held = await this.#read(numbers, written === "settings" ? "The write of the settings"
      : `The write of switch${numbers.length > 1 ? "es" : ""} ${numbers.join(", ")}`);
    for (const number of numbers) {
      const wanted = sent.get(number);
      const now = held[number];
      const took = wanted.every((value, index) => value === KEEP || String(value) === now[7 - index]);
      if (!took) throw new ReadBackError(number, values.bitsText(wanted), now, written);
    }
  }

  /**
   * Reads memory switches, one request each.
   *
   * @param {Iterable<number>} [switches] switch numbers 1 to 255, each once;
   *   1 to 8 when left out.
   * @returns {Promise<Record<number, string>>} each switch's bits as the
   *   utility prints them, 8 characters 0 or 1, bit 8 first:
   *   `{ 5: "00000100" }` has bit 3 on.
   * @throws {TypeError|RangeError} a bad switch number or a repeated one
   *   (nothing is sent).
   * @throws {PrinterError} the library's result; `partial` holds the
   *   switches read before the one that failed.
   */
  async readSwitches(switches) {
    const numbers = values.switchNumbers(switches);
    return this.#enqueue(() => this.#read(numbers));
  }

  /**
   * Writes memory switches in one set command, then reads them back.
   *
   * @param {Record<number, string>|Map<number, string>} switches switch
   *   number to 8 characters, bit 8 first: 0 or 1 sets a bit, 2 leaves it,
   *   so `{ 5: "22222122" }` sets bit 3 of switch 5 alone.
   * @param {{verify?: boolean}} [options] `verify: false` skips the read-back.
   * @returns {Promise<void>}
   * @throws {TypeError|RangeError} a bad number or bit string (nothing is sent).
   * @throws {ReadBackError} the printer holds other bits than were sent.
   * @throws {PrinterError} the library's result, with `mayBeInUserSettingMode`
   *   and `mayHaveChanged` saying how far the write got.
   */
  async writeSwitches(switches, options) {
    // An entry whose every bit is 2 changes nothing and is not sent.
    const writes = values.switchWrites(switches).filter(([, bits]) => bits.some((bit) => bit !== KEEP));
    const { verify } = values.callOptions(options, ["verify"]);
    const check = values.flag("verify", verify, true);
    if (writes.length === 0) return this.#enqueue(async () => {});
    const numbers = writes.map(([number]) => number);
    const records = recordsFor(numbers, writes.map(([, bits]) => bits));
    return this.#enqueue(async () => {
      this.#check(await this.#call("write", { records }), "write");
      if (check) await this.#readBack(new Map(writes), "write");
    });
  }

  /**
   * Reads printer options by name.
   *
   * @param {Iterable<string>} [names] option names as in the utility's
   *   settings command, such as `["switch5Bit3"]`; all sixteen, in the
   *   documented order, when left out.
   * @returns {Promise<Record<string, boolean>>} name to true (on) or false
   *   (off), in the order asked for.
   * @throws {TypeError|RangeError} an unknown name (the error names the
   *   nearest option); nothing is sent.
   * @throws {PrinterError} the library's result.
   */
  async getSettings(names) {
    const chosen = values.optionNames(names);
    const setting = new Uint8Array(tables.settingSize);
    const view = new DataView(setting.buffer);
    let mask = 0;
    for (const name of chosen) mask |= values.option(name).selectBit;
    view.setUint32(tables.selectMaskOffset, mask >>> 0, LITTLE_ENDIAN);
    return this.#enqueue(async () => {
      const reply = await this.#call("get", { setting });
      this.#check(reply, "read");
      const got = new DataView(reply.setting.buffer, reply.setting.byteOffset);
      const read = {};
      for (const name of chosen) read[name] = got.getUint32(values.option(name).offset, LITTLE_ENDIAN) !== 0;
      return read;
    });
  }

  /**
   * Writes printer options in one set command, then reads them back; bits no
   * option given reaches are left as they are.
   *
   * @param {Record<string, boolean>|Map<string, boolean>} settings option
   *   name to true (on) or false (off).
   * @param {{skipEnter?: boolean, skipExit?: boolean, verify?: boolean}} [options]
   *   `skipEnter`: send no command entering user setting mode (the printer is
   *   in it already); `skipExit`: send none ending it (nothing is read back
   *   then); `verify: false` skips the read-back.
   * @returns {Promise<void>}
   * @throws {TypeError|RangeError} an unknown name, a value that is not a
   *   boolean, or two options asking one bit for different values; nothing
   *   is sent.
   * @throws {ReadBackError} the printer holds other bits than were sent.
   * @throws {PrinterError} the library's result.
   */
  async setSettings(settings, options) {
    const chosen = values.optionValues(settings);
    const given = values.callOptions(options, ["skipEnter", "skipExit", "verify"]);
    const skipEnter = values.flag("skipEnter", given.skipEnter, false);
    const skipExit = values.flag("skipExit", given.skipExit, false);
    const check = values.flag("verify", given.verify, true) && !skipExit;
    const setting = new Uint8Array(tables.settingSize);
    const view = new DataView(setting.buffer);
    let mask = 0;
    const sent = new Map();
    for (const [row, on] of chosen) {
      mask |= row.selectBit;
      view.setUint32(row.offset, on ? 1 : 0, LITTLE_ENDIAN);
      if (!sent.has(row.switch)) sent.set(row.switch, new Array(8).fill(KEEP));
      sent.get(row.switch)[row.bit - 1] = values.bitValue(row, on);
    }
    view.setUint32(tables.selectMaskOffset, mask >>> 0, LITTLE_ENDIAN);
    setting[tables.skipEnterOffset] = skipEnter ? 1 : 0;
    setting[tables.skipExitOffset] = skipExit ? 1 : 0;
    const inOrder = new Map(Array.from(sent.entries()).sort(([a], [b]) => a - b));
    return this.#enqueue(async () => {
      this.#check(await this.#call("set", { setting }), "write");
      if (check) await this.#readBack(inOrder, "settings");
    });
  }

  /**
   * Closes the printer's port and ends its worker thread, after the calls
   * made before it. Closing again returns the same Promise; a call on a
   * closed printer rejects with a PrncfgError of code "ERR_PRNCFG_CLOSED".
   *
   * @returns {Promise<void>}
   */
  close() {
    if (this.#closing === null) {
      unclosed.unregister(this);
      const channel = this.#channel;
      this.#closing = this.#queue.then(() => channel.close()).then(() => {
        channel.end(closedError());
      });
    }
    return this.#closing;
  }
}

if (typeof Symbol.asyncDispose === "symbol") {
  /** Closes the printer, for `await using`. */
  Printer.prototype[Symbol.asyncDispose] = function dispose() {
    return this.close();
  };
}

function startWorker(workerData) {
  return new Worker(WORKER, { workerData });
}

/** Waits for the worker's first message, or its failure. */
function firstMessage(worker) {
  return new Promise((resolve, reject) => {
    const onError = (error) => reject(workerEnded(error.message));
    const onExit = (code) => reject(workerEnded(`exit code ${code}`));
    worker.once("message", (message) => {
      worker.off("error", onError);
      worker.off("exit", onExit);
      resolve(message);
    });
    worker.once("error", onError);
    worker.once("exit", onExit);
  });
}

/**
 * Opens the printer that a port URI names, as `prncfg --port` does.
 *
 * @param {string} uri `sim:[STATEFILE][?OPTIONS]`, `serial:DEVICE[?baud=N]`,
 *   `usblp:DEVICE` or `tcp:HOST[:PORT]`.
 * @param {{timeoutMs?: number, progress?: (percent: number) => void}} [options]
 *   `timeoutMs`: how long a silent printer is waited for, 1 to 600000
 *   (default 2000); a TCP connection must also be made within it.
 *   `progress`: called on the main thread with each progress report, 0 to
 *   100, in order, before the call's Promise settles.
 * @returns {Promise<Printer>} an open printer; close it when done.
 * @throws {TypeError|RangeError} a bad argument.
 * @throws {PortError} the port could not be opened (its code and the port
 *   library's message).
 * @throws {PrncfgError} the libraries were not found (code "ERR_PRNCFG_LIBRARY").
 */
async function open(uri, options) {
  if (typeof uri !== "string") {
    throw values.typeError('uri is a string such as "tcp:192.168.1.50"');
  }
  if (uri.includes("\0")) throw values.valueError("a port URI cannot hold a NUL character");
  const given = values.callOptions(options, ["timeoutMs", "progress"]);
  const timeoutMs = values.timeout(given.timeoutMs);
  const progress = checkProgress(given.progress);
  const worker = startWorker({ uri, timeoutMs, progress: progress !== undefined });
  // Listened for from the start: a worker that failed to open ends at once,
  // maybe before its message has been handled here.
  const exited = new Promise((resolve) => {
    worker.once("exit", resolve);
  });
  const message = await firstMessage(worker);
  if (message.ok) return new Printer(TOKEN, worker, timeoutMs, progress);
  await exited;
  if (message.library) throw libraryError(message.library);
  if (message.memory) throw new PrinterError(MEMORY, failureMessage(MEMORY, "read", []));
  throw new PortError(message.code, message.message);
}

/**
 * The printer ports this machine has: on Linux serial devices (USB serial
 * adapters with their maker and product) and USB printer-class devices, on
 * Windows the COM ports the system knows.
 *
 * @returns {Promise<Array<{uri: string, description: string}>>}
 * @throws {PrncfgError} the system's list could not be read, or the
 *   libraries were not found.
 */
async function ports() {
  const worker = startWorker({ list: true });
  const message = await firstMessage(worker);
  if (message.library) throw libraryError(message.library);
  if (!message.ok) {
    const row = tables.portResults.get(message.code);
    throw new PrncfgError(`the machine's ports could not be listed: ${row ? row.meaning : message.code}`,
      { code: row ? row.name : "PRNCFG_PORT_ERR_UNKNOWN", errno: message.code });
  }
  return message.text.split("\n").filter((line) => line !== "").map((line) => {
    const tab = line.indexOf("\t");
    return tab < 0 ? { uri: line, description: "" }
      : { uri: line.slice(0, tab), description: line.slice(tab + 1) };
  });
}

/** The sixteen option names, in the documented order. */
const { OPTION_NAMES } = values;
/** The version of the package and of the libraries it was made with. */
const { version } = tables;

// Names only, so that `import { open } from "prncfg"` finds each one.
module.exports = {
  open, ports, Printer, PrncfgError, PortError, PrinterError, ReadBackError, OPTION_NAMES, version,
};
