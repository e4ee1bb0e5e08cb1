"use strict";
// The bindings' shared case table (tests/bindings/cases.json, described in
// docs/bindings.md), each case on a fresh printer in this process.

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { describe, test } = require("node:test");

const { cleanup, prncfg, startSim } = require("./support.js");

const CASES = path.resolve(__dirname, "..", "..", "..", "tests", "bindings", "cases.json");
const { cases } = JSON.parse(fs.readFileSync(CASES, "utf8"));

// The table's kinds of refusal, as Node's errors.
const REFUSALS = { range: RangeError, value: TypeError, type: TypeError };
// The table names errors by the utility's kind and result; Node's errors carry
// the result's name in `code` and its number in `errno`.
const KINDS = { printer: prncfg.PrinterError, readback: prncfg.ReadBackError, port: prncfg.PortError };
const READBACK_CODE = "ERR_PRNCFG_READBACK";

function invoke(printer, step) {
  const args = step.args ?? [];
  const options = step.options === undefined ? [] : [step.options];
  return printer[step.call](...args, ...options);
}

function checkError(error, expected) {
  assert.ok(error instanceof KINDS[expected.kind], `${error.name}: ${error.message}`);
  if (expected.kind === "printer") assert.ok(!(error instanceof prncfg.ReadBackError));
  assert.equal(error.name, KINDS[expected.kind].name);
  if ("code" in expected) assert.equal(error.errno ?? null, expected.code);
  if ("name" in expected) {
    assert.equal(error.code, expected.name === "readback" ? READBACK_CODE : expected.name);
  }
  for (const key of ["meaning", "mayHaveChanged", "mayBeInUserSettingMode", "partial", "switch", "sent",
    "held"]) {
    if (key in expected) assert.deepEqual(error[key], expected[key], key);
  }
  if ("message" in expected) assert.ok(error.message.includes(expected.message), error.message);
}

async function check(run, expect, reports) {
  if ("refused" in expect) {
    await assert.rejects(run(), (error) => {
      assert.equal(error.constructor, REFUSALS[expect.refused], `${error.name}: ${error.message}`);
      if (expect.message) assert.ok(error.message.includes(expect.message), error.message);
      return true;
    });
    assert.deepEqual(reports, [], "a refused call sent something");
  } else if ("error" in expect) {
    await assert.rejects(run(), (error) => {
      checkError(error, expect.error);
      return true;
    });
  } else {
    const result = await run();
    if (expect.result === null) {
      assert.equal(result instanceof prncfg.Printer ? null : result ?? null, null);
    } else {
      // Option results are compared in order too; switch keys are numbers, in order anyway.
      assert.deepEqual(Object.entries(result), Object.entries(expect.result));
    }
    return result;
  }
  return undefined;
}

/** A case's timeout, times PRNCFG_TEST_TIME_SCALE when that is set (docs/bindings.md). */
function caseTimeout(ms) {
  const scale = Number(process.env.PRNCFG_TEST_TIME_SCALE);
  return scale >= 1 && scale <= 100 ? Math.round(ms * scale) : ms;
}

/** The faults of a case's sim: URI as prncfg-sim's options ("noack" -> --no-ack). */
function simOptions(uri) {
  const query = uri.split("?")[1];
  if (!query) return [];
  return query.split("&").flatMap((fault) => {
    const [name, value] = fault.split("=");
    return [`--${name === "noack" ? "no-ack" : name}`, ...(value === undefined ? [] : [value])];
  });
}

async function run(t, entry, where) {
  const reports = [];
  const progress = (percent) => reports.push(percent);
  if (entry.call === "open") {
    const opened = await check(() => prncfg.open(...entry.args, { ...entry.options, progress }),
      entry.expect, reports);
    if (opened) await opened.close();
    return;
  }
  const sim = entry.port ?? "sim:";
  const uri = where === "sim" ? sim : await startSim(t, simOptions(sim));
  const printer = await prncfg.open(uri, {
    progress, ...(entry.timeoutMs === undefined ? {} : { timeoutMs: caseTimeout(entry.timeoutMs) }),
  });
  cleanup(t, () => printer.close());
  await check(() => invoke(printer, entry), entry.expect, reports);
  for (const step of entry.then ?? []) {
    await check(() => invoke(printer, step), step.expect, []);
  }
}

// Each case has a printer of its own, so they run side by side: through the
// sim: port, and through prncfg-sim over TCP but for the busy faults, which a
// line shows differently, and the calls that open no printer of the case's.
describe("the case table", { concurrency: 8 }, () => {
  for (const entry of cases) {
    test(`${entry.id} (${entry.rule}) over sim:`, (t) => run(t, entry, "sim"));
    if (entry.call !== "open" && !/[?&]busy/.test(entry.port ?? "")) {
      test(`${entry.id} (${entry.rule}) over tcp`, (t) => run(t, entry, "tcp"));
    }
  }
});
