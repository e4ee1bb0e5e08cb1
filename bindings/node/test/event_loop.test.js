"use strict";
// The event loop goes on while printers are waited for: a timer keeps
// ticking during a 9600-baud read, a file read is not held up by eight
// silent printers, and sixteen printers work at once.

const assert = require("node:assert/strict");
const fs = require("node:fs/promises");
const { test } = require("node:test");

const { cleanup, openPrinter, prncfg, scaled, startSim } = require("./support.js");

test("a timer keeps ticking while switches are read at 9600 baud over a pty", async (t) => {
  const uri = await startSim(t, ["--pty", "--baud", "9600"]);
  const printer = await prncfg.open(`${uri}?baud=9600`);
  cleanup(t, () => printer.close());
  let last = performance.now();
  let longest = 0;
  let ticks = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    ticks += 1;
  }, 2);
  const started = performance.now();
  try {
    await printer.readSwitches([1, 2, 3, 4, 5, 6, 7, 8]);
  } finally {
    clearInterval(timer);
  }
  const took = performance.now() - started;
  // Eight replies of eleven characters at 960 characters a second.
  assert.ok(took > 80, `the read took ${took.toFixed(1)} ms, less than the line needs`);
  // A read on the main thread would hold the timer for the whole read.
  assert.ok(longest < Math.min(scaled(40), took / 2),
    `the timer waited ${longest.toFixed(1)} ms between two ticks of a ${took.toFixed(1)} ms read`);
  assert.ok(ticks > took / scaled(20), `${ticks} ticks in ${took.toFixed(1)} ms`);
});

test("a file read is not held up while eight silent printers time out", async (t) => {
  const timeoutMs = 1000;
  const printers = await Promise.all(Array.from({ length: 8 }, () =>
    openPrinter(t, "sim", { faults: ["silent"], timeoutMs })));
  const started = performance.now();
  const reads = printers.map((printer) => printer.readSwitches([1]).then(
    () => assert.fail("a silent printer answered"),
    (error) => {
      assert.equal(error.code, "PRNCFG_ERR_NO_RESPONSE");
      return performance.now() - started;
    }));
  // Every printer is waiting now; libuv's pool is not among the waiters.
  await new Promise((resolve) => setTimeout(resolve, 100));
  const fileStarted = performance.now();
  await fs.readFile(__filename);
  const fileTook = performance.now() - fileStarted;
  const ended = await Promise.all(reads);
  assert.ok(fileTook < scaled(100), `fs.readFile took ${fileTook.toFixed(1)} ms`);
  // The eight waited side by side, not four at a time.
  const slowest = Math.max(...ended);
  assert.ok(slowest >= timeoutMs && slowest < timeoutMs + scaled(700),
    `the last silent printer gave up after ${slowest.toFixed(0)} ms`);
});

test("sixteen printers are read and written at once, each its own", async (t) => {
  const printers = await Promise.all(Array.from({ length: 16 }, (_, index) =>
    openPrinter(t, index % 2 ? "tcp" : "sim", { switches: { 3: "00000000" } })));
  const bits = (index) => index.toString(2).padStart(8, "0");
  await Promise.all(printers.map((printer, index) => printer.writeSwitches({ 3: bits(index) })));
  const read = await Promise.all(printers.map((printer) => printer.readSwitches([3])));
  assert.deepEqual(read.map((switches) => switches[3]), printers.map((_, index) => bits(index)));
});
