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

// Over TCP to prncfg-sim (the shared case table runs the same faults, and
// more, through the sim: port): faults, the call, and the error it ends with.
const FAILURES = [
  {
    what: "a silent printer", faults: ["silent"], timeoutMs: 300,
    call: (printer) => printer.readSwitches([1]),
    type: PrinterError, code: "PRNCFG_ERR_NO_RESPONSE", errno: -64, inMode: false, changed: false,
  },
  {
    what: "a printer that refuses user setting mode", faults: ["noack"],
    call: (printer) => printer.writeSwitches({ 5: "00000100" }),
    type: PrinterError, code: "PRNCFG_ERR_PRINTER", errno: -50, inMode: false, changed: false,
  },
  {
    what: "a printer that ignores the set command", faults: ["ignore-set"], switches: { 5: "10000000" },
    call: (printer) => printer.writeSwitches({ 5: "22222122" }),
    type: ReadBackError, code: "ERR_PRNCFG_READBACK", errno: undefined, inMode: false, changed: true,
    more: { switch: 5, sent: "22222122", held: "10000000" },
    message: /Switch 5 holds 10000000 where 22222122 was sent\.$/,
  },
];

for (const failure of FAILURES) {
  test(`${failure.what} over TCP rejects with a ${failure.type.name}`, async (t) => {
    const printer = await openPrinter(t, "tcp", {
      faults: failure.faults, switches: failure.switches, timeoutMs: failure.timeoutMs,
    });
    await assert.rejects(failure.call(printer), (error) => {
      assert.ok(error instanceof failure.type && error instanceof PrinterError &&
        error instanceof PrncfgError);
      assert.equal(error.name, failure.type.name);
      assert.equal(error.code, failure.code);
      assert.equal(error.errno, failure.errno);
      assert.equal(error.mayBeInUserSettingMode, failure.inMode);
      assert.equal(error.mayHaveChanged, failure.changed);
      assert.deepEqual(error.partial, {});
      for (const [key, value] of Object.entries(failure.more ?? {})) assert.equal(error[key], value);
      if (failure.errno !== undefined) {
        assert.ok(error.meaning.length > 0);
        assert.ok(error.message.includes(`(${failure.code}, ${failure.errno})`), error.message);
      }
      if (failure.message) assert.match(error.message, failure.message);
      return true;
    });
  });
}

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
