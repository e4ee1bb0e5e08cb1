"use strict";
// The packed tarball installs into an empty project with npm (koffi from the
// registry, nothing compiled), and the README's example runs against
// prncfg-sim with the prebuild the tarball carries.
//   PRNCFG_NODE_TARBALL  the tarball the build made (build/bindings/node/prncfg-VERSION.tgz)

const assert = require("node:assert/strict");
const { execFileSync, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { test } = require("node:test");

const { cleanup, prncfg, scaled, scratch, startSim } = require("./support.js");

const README_URI = "tcp:192.168.1.50";
const INSTALL = path.join(__dirname, "..", "tools", "npm-install.sh");

// The first js block of a README, or of its section under HEADING.
function readmeExample(readmePath = path.join(__dirname, "..", "README.md"), heading = null) {
  let readme = fs.readFileSync(readmePath, "utf8");
  if (heading) readme = readme.split(`\n${heading}\n`)[1];
  const code = readme.split("```js\n")[1].split("```")[0];
  assert.ok(code.includes(README_URI));
  return code;
}

// Without the variables and paths of the build, only the installed package is found.
function cleanEnvironment() {
  const environment = { ...process.env };
  for (const name of ["PRNCFG_LIBRARY", "PRNCFG_PORT_LIBRARY", "NODE_PATH", "LD_LIBRARY_PATH",
    "PRNCFG_NODE_PACKAGE"]) delete environment[name];
  return environment;
}

test("npm installs the tarball and the README's example runs against prncfg-sim", async (t) => {
  const tarball = process.env.PRNCFG_NODE_TARBALL;
  assert.ok(tarball && fs.existsSync(tarball), `PRNCFG_NODE_TARBALL=${tarball} is not a file`);
  const project = scratch(t);
  const install = spawnSync("bash", [INSTALL, project, tarball], { encoding: "utf8" });
  if (install.status === 77) {
    t.skip(install.stdout.trim());
    return;
  }
  assert.equal(install.status, 0, install.stderr);
  const installed = path.join(project, "node_modules", "prncfg");
  const manifest = JSON.parse(fs.readFileSync(path.join(installed, "package.json"), "utf8"));
  assert.equal(manifest.version, prncfg.version);
  assert.ok(!("scripts" in manifest), "the package has scripts of its own");
  assert.ok(fs.readdirSync(path.join(installed, "prebuilds")).includes("linux-x64"));

  const uri = await startSim(t, []);
  fs.writeFileSync(path.join(project, "example.js"), readmeExample().replace(README_URI, uri));
  // The libraries the example's printer loaded, read while it is open.
  fs.writeFileSync(path.join(project, "loaded.js"), `
    const prncfg = require("prncfg");
    prncfg.open("sim:").then(async (printer) => {
      await printer.readSwitches([1]);
      const maps = require("fs").readFileSync("/proc/self/maps", "utf8").split("\\n");
      const files = new Set(maps.map((line) => line.split(/\\s+/)[5]).filter((file) => /libprncfg/.test(file ?? "")));
      console.log(JSON.stringify([...files].sort()));
      await printer.close();
    });`);
  const options = { cwd: project, env: cleanEnvironment(), encoding: "utf8", timeout: scaled(30000) };
  const output = execFileSync(process.execPath, ["example.js"], options).split("\n");
  // progress: the read's, the write's and its read-back's, the option's read, the
  // settings' write and its read-back.
  assert.deepEqual(output.slice(0, 5), ["0", "0", "33", "66", "100"]);
  assert.ok(output.includes("{ '1': '00000000', '5': '00000000', '8': '00000000' }"), output.join("\n"));
  assert.ok(output.includes("{ switch5Bit3: true }"), output.join("\n"));
  const prebuild = (name) => path.join(fs.realpathSync(installed), "prebuilds", "linux-x64", name);
  const loaded = JSON.parse(execFileSync(process.execPath, ["loaded.js"], options));
  assert.deepEqual(loaded, [prebuild("libprncfg-port.so.0"), prebuild("libprncfg.so.0")]);
  // A library the variable names comes before the prebuild.
  const core = fs.realpathSync(process.env.PRNCFG_LIBRARY);
  const named = JSON.parse(execFileSync(process.execPath, ["loaded.js"],
    { ...options, env: { ...options.env, PRNCFG_LIBRARY: core } }));
  assert.deepEqual(named, [prebuild("libprncfg-port.so.0"), core].sort());

  // The example's writes reached the printer.
  const printer = await prncfg.open(uri);
  cleanup(t, () => printer.close());
  assert.deepEqual(await printer.readSwitches([5]), { 5: "00000100" });

  // The project README's shorter example runs as it stands, as a CommonJS file.
  const frontUri = await startSim(t, []);
  const front = readmeExample(path.join(__dirname, "..", "..", "..", "README.md"), "## Node.js");
  fs.writeFileSync(path.join(project, "front.js"), front.replace(README_URI, frontUri));
  execFileSync(process.execPath, ["front.js"], options);
  const frontPrinter = await prncfg.open(frontUri);
  cleanup(t, () => frontPrinter.close());
  assert.deepEqual(await frontPrinter.readSwitches([5]), { 5: "00000100" });
});
