"use strict";
// Reading, writing and reading back, the options, progress and closing,
// through prncfg-sim over TCP and through the sim: port.

const assert = require("node:assert/strict");
const { describe, test } = require("node:test");

const { openPrinter, prncfg } = require("./support.js");

for (const kind of ["tcp", "sim"]) {
  describe(`over ${kind}`, () => {
    test("reads switches 1 to 8 by default and those asked for", async (t) => {
      const printer = await openPrinter(t, kind, { switches: { 5: "00000100", 8: "10000001" } });
      assert.deepEqual(await printer.readSwitches([8, 5]), { 5: "00000100", 8: "10000001" });
      const all = await printer.readSwitches();
      assert.deepEqual(Object.keys(all), ["1", "2", "3", "4", "5", "6", "7", "8"]);
      assert.equal(all[8], "10000001");
    });

    test("a write sets the bits given, leaves those given as 2, and is read back", async (t) => {
      const printer = await openPrinter(t, kind, { switches: { 5: "10000001", 6: "11111111" } });
      await printer.writeSwitches({ 5: "22222122", 6: "0222222" + "0" });
      assert.deepEqual(await printer.readSwitches([5, 6]), { 5: "10000101", 6: "01111110" });
      await printer.writeSwitches(new Map([[5, "00000000"]]), { verify: false });
      assert.deepEqual(await printer.readSwitches([5]), { 5: "00000000" });
    });

    test("options are read in the documented order and written through their bits", async (t) => {
      const printer = await openPrinter(t, kind, { switches: { 8: "00000001" } });
      const all = await printer.getSettings();
      assert.deepEqual(Object.keys(all), prncfg.OPTION_NAMES);
      assert.equal(all.switch8Bit1, true);
      assert.equal(all.switch8Bit1Inverted, false);
      await printer.setSettings({ switch5Bit3: true, switch8Bit1Inverted: true });
      assert.deepEqual(await printer.getSettings(["switch8Bit1", "switch5Bit3"]),
        { switch8Bit1: false, switch5Bit3: true });
      assert.deepEqual(await printer.readSwitches([5, 8]), { 5: "00000100", 8: "00000000" });
    });

    test("progress reaches the callback in order, before the call settles", async (t) => {
      const events = [];
      const printer = await openPrinter(t, kind, { progress: (percent) => events.push(percent) });
      await printer.readSwitches([1, 5, 8]).then(() => events.push("read"));
      await printer.writeSwitches({ 5: "22222122" }, { verify: false }).then(() => events.push("written"));
      assert.deepEqual(events, [0, 0, 33, 66, 100, "read", 0, 20, 40, 60, 80, 100, "written"]);
    });

    test("calls made at once run one after the other, in the order made", async (t) => {
      const printer = await openPrinter(t, kind);
      const done = [];
      const calls = ["00000001", "00000010", "00000100"].map((bits) =>
        printer.writeSwitches({ 5: bits }).then(() => printer.readSwitches([5]))
          .then((read) => done.push(read[5])));
      const last = printer.readSwitches([5]);
      await Promise.all(calls);
      assert.deepEqual(await last, { 5: "00000100" });
      assert.equal(done.length, 3);
    });
  });
}

test("closing twice is one close, and a closed printer refuses every call", async (t) => {
  const printer = await openPrinter(t, "sim");
  const pending = printer.readSwitches([1]);
  const first = printer.close();
  assert.equal(printer.close(), first);
  // A call made before close still runs.
  assert.deepEqual(await pending, { 1: "00000000" });
  await first;
  assert.equal(printer.closed, true);
  for (const call of [() => printer.readSwitches([1]), () => printer.writeSwitches({ 1: "00000000" }),
    () => printer.getSettings(), () => printer.setSettings({ switch5Bit3: true })]) {
    await assert.rejects(call(), (error) => error instanceof prncfg.PrncfgError &&
      error.name === "PrncfgError" && error.code === "ERR_PRNCFG_CLOSED");
  }
  await printer.close();
});

test("an open printer does not keep the process alive", async () => {
  const { spawnSync } = require("node:child_process");
  const script = `require(${JSON.stringify(require.resolve(process.env.PRNCFG_NODE_PACKAGE || ".."))})` +
    ".open('sim:').then((p) => p.readSwitches([1])).then((r) => console.log(r[1]));";
  const run = spawnSync(process.execPath, ["-e", script], { encoding: "utf8", timeout: 20000 });
  assert.equal(run.stderr, "");
  assert.equal(run.stdout, "00000000\n");
  assert.equal(run.status, 0);
});

test("a library variable that names a file that does not load is an error, not a reason to look on",
  async (t) => {
    const { spawnSync } = require("node:child_process");
    const { scratch } = require("./support.js");
    const broken = require("node:path").join(scratch(t), "libprncfg.so.0");
    require("node:fs").writeFileSync(broken, "not a library");
    const script = `require(${JSON.stringify(require.resolve(process.env.PRNCFG_NODE_PACKAGE || ".."))})` +
      ".open('sim:').catch((error) => console.log(error.name, error.code, error.message));";
    const run = spawnSync(process.execPath, ["-e", script],
      { encoding: "utf8", timeout: 20000, env: { ...process.env, PRNCFG_LIBRARY: broken } });
    assert.match(run.stdout, new RegExp(`^PrncfgError ERR_PRNCFG_LIBRARY PRNCFG_LIBRARY=${broken} could not be loaded`));
  });

test("an ES module imports every export by name", () => {
  const { spawnSync } = require("node:child_process");
  const { pathToFileURL } = require("node:url");
  const url = pathToFileURL(require.resolve(process.env.PRNCFG_NODE_PACKAGE || "..")).href;
  const names = Object.keys(prncfg);
  const script = `import { ${names.join(", ")} } from ${JSON.stringify(url)};\n` +
    `console.log([${names.join(", ")}].every((value) => value !== undefined));`;
  const run = spawnSync(process.execPath, ["--input-type=module", "-e", script], { encoding: "utf8" });
  assert.equal(run.stderr, "");
  assert.equal(run.stdout, "true\n");
  assert.deepEqual(names.sort(), ["OPTION_NAMES", "PortError", "Printer", "PrinterError", "PrncfgError",
    "ReadBackError", "open", "ports", "version"]);
});

test("the machine's ports are listed as uri and description", async () => {
  const ports = await prncfg.ports();
  assert.ok(Array.isArray(ports));
  for (const port of ports) {
    assert.match(port.uri, /^(serial|usblp):/);
    assert.equal(typeof port.description, "string");
  }
});

test("a printer collected unclosed has its port closed", async (t) => {
  const { spawnSync } = require("node:child_process");
  const { scratch, stateFile } = require("./support.js");
  const uri = `sim:${stateFile(scratch(t))}`;
  // The sim: port holds its state file while open: a second open is refused until the first closes.
  const script = `
    const prncfg = require(${JSON.stringify(require.resolve(process.env.PRNCFG_NODE_PACKAGE || ".."))});
    const uri = ${JSON.stringify(uri)};
    (async () => {
      await (await prncfg.open(uri)).readSwitches([1]);
      const refused = await prncfg.open(uri).then(() => "opened", (error) => error.code);
      for (let tries = 0; tries < 100; tries += 1) {
        globalThis.gc();
        await new Promise((resolve) => setTimeout(resolve, 50));
        const again = await prncfg.open(uri).catch(() => null);
        if (again) {
          console.log(refused, "reopened");
          return again.close();
        }
      }
      console.log(refused, "still held");
    })();`;
  const run = spawnSync(process.execPath, ["--expose-gc", "-e", script], { encoding: "utf8", timeout: 30000 });
  assert.equal(run.stderr, "");
  assert.equal(run.stdout, "PRNCFG_PORT_ERR_REFUSED reopened\n");
});
