"use strict";
// Every kind of error: ports that cannot be opened, printers that fail part
// way (with what they may have done), writes the printer did not take, and
// arguments refused before anything is sent.

const assert = require("node:assert/strict");
const net = require("node:net");
const { test } = require("node:test");

const { openPrinter, prncfg } = require("./support.js");
const { PrncfgError, PortError, PrinterError, ReadBackError } = prncfg;

async function closedTcpPort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

test("a port that cannot be opened is a PortError with the port library's code", async () => {
  const cases = [
    ["nowhere:at-all", "PRNCFG_PORT_ERR_URI", -2002],
    [`tcp:127.0.0.1:${await closedTcpPort()}`, "PRNCFG_PORT_ERR_REFUSED", -2004],
    ["serial:/dev/prncfg-no-such-device", "PRNCFG_PORT_ERR_NOT_FOUND", -2003],
  ];
  for (const [uri, code, errno] of cases) {
    await assert.rejects(prncfg.open(uri), (error) => {
      assert.ok(error instanceof PortError && error instanceof PrncfgError && error instanceof Error);
      assert.equal(error.name, "PortError");
      assert.equal(error.code, code, uri);
      assert.equal(error.errno, errno);
      assert.ok(error.message.length > 0 && !error.message.includes("undefined"), error.message);
      return true;
    });
  }
});

// faults, the call, and the error it ends with.
const FAILURES = [
  {
    what: "a silent printer",
    faults: ["silent"], timeoutMs: 300,
    call: (printer) => printer.readSwitches([1]),
    code: "PRNCFG_ERR_NO_RESPONSE", errno: -64, inMode: false, changed: false, partial: {},
  },
  {
    what: "a printer that refuses user setting mode",
    faults: ["noack"],
    call: (printer) => printer.writeSwitches({ 5: "00000100" }),
    code: "PRNCFG_ERR_PRINTER", errno: -50, inMode: false, changed: false, partial: {},
  },
  {
    what: "a printer busy once in user setting mode",
    faults: ["busy-after-enter=6"],
    call: (printer) => printer.setSettings({ switch5Bit3: true }),
    code: "PRNCFG_ERR_PRINTER", errno: -50, inMode: true, changed: true, partial: {},
    message: /may still be in user setting mode/,
  },
  {
    what: "a switch the printer lacks, after one it has",
    faults: ["switches=8"], switches: { 8: "00000001" },
    call: (printer) => printer.readSwitches([8, 9]),
    code: "PRNCFG_ERR_NO_RESPONSE", errno: -64, inMode: false, changed: false,
    partial: { 8: "00000001" }, message: /not for switch 9, so it may not have that switch/,
  },
  {
    what: "a written switch that gives no answer when read back",
    faults: ["switches=8"],
    call: (printer) => printer.writeSwitches({ 9: "00000001" }),
    code: "PRNCFG_ERR_NO_RESPONSE", errno: -64, inMode: false, changed: true, partial: {},
    message: /^The write was sent, but reading it back failed/,
  },
];

for (const failure of FAILURES) {
  test(`${failure.what} rejects with a PrinterError saying what may have happened`, async (t) => {
    const printer = await openPrinter(t, "sim", {
      faults: failure.faults, switches: failure.switches, timeoutMs: failure.timeoutMs,
    });
    await assert.rejects(failure.call(printer), (error) => {
      assert.ok(error instanceof PrinterError && error instanceof PrncfgError);
      assert.ok(!(error instanceof ReadBackError));
      assert.equal(error.name, "PrinterError");
      assert.equal(error.code, failure.code);
      assert.equal(error.errno, failure.errno);
      assert.ok(error.meaning.length > 0);
      assert.ok(error.message.includes(`(${failure.code}, ${failure.errno})`), error.message);
      assert.equal(error.mayBeInUserSettingMode, failure.inMode);
      assert.equal(error.mayHaveChanged, failure.changed);
      assert.deepEqual(error.partial, failure.partial);
      if (failure.message) assert.match(error.message, failure.message);
      return true;
    });
    // The printer is usable again after the failure (but for the silent one).
    if (!failure.faults.includes("silent")) {
      assert.ok((await printer.readSwitches([1]))[1]);
    }
  });
}

test("a write the printer ignored is a ReadBackError naming the switch and both bit strings",
  async (t) => {
    for (const kind of ["tcp", "sim"]) {
      const printer = await openPrinter(t, kind, { faults: ["ignore-set"], switches: { 5: "10000000" } });
      const calls = [
        () => printer.writeSwitches({ 5: "22222122" }),
        () => printer.setSettings({ switch5Bit3: true }),
      ];
      for (const call of calls) {
        await assert.rejects(call(), (error) => {
          assert.ok(error instanceof ReadBackError && error instanceof PrinterError);
          assert.equal(error.name, "ReadBackError");
          assert.equal(error.switch, 5);
          assert.equal(error.sent, "22222122");
          assert.equal(error.held, "10000000");
          assert.equal(error.mayHaveChanged, true);
          assert.match(error.message, /switch 5 holds 10000000 where 22222122 was sent/);
          return true;
        });
      }
      // verify: false sends the write and does not look.
      await printer.writeSwitches({ 5: "22222122" }, { verify: false });
      // Leaving user setting mode open reads nothing back either.
      await printer.setSettings({ switch5Bit3: true }, { skipExit: true });
    }
  });

test("an error thrown by the progress callback rejects the call once it has ended", async (t) => {
  const thrown = new Error("from the callback");
  let reports = 0;
  const printer = await openPrinter(t, "sim", {
    progress: () => {
      reports += 1;
      throw thrown;
    },
  });
  await assert.rejects(printer.readSwitches([1, 2]), (error) => error === thrown);
  // The call ran to its end, and the callback was not called again after it threw.
  assert.equal(reports, 1);
  assert.deepEqual(await printer.readSwitches([1]).catch((error) => error), thrown);
});
