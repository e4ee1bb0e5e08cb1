"use strict";
// What the tests share: prncfg-sim processes started and stopped by each
// test, state files, and the machine's time scale for waits.

const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const readline = require("node:readline");

// Without koffi, which the build's node.deps test installs from the npm
// registry, nothing can be tested; when the registry could not be reached the
// tests say so, and CTest counts them skipped.
try {
  require.resolve("koffi");
} catch (error) {
  const deps = process.env.PRNCFG_NODE_DEPS;
  if (deps && fs.existsSync(path.join(deps, "registry-unreachable"))) {
    console.log("SKIP: the npm registry cannot be reached, so koffi is not installed");
    process.exit(0);
  }
  throw error;
}

/** The package under test: PRNCFG_NODE_PACKAGE names an installed copy, else the source tree. */
const prncfg = require(process.env.PRNCFG_NODE_PACKAGE || "..");

/**
 * PRNCFG_TEST_TIME_SCALE when set (1 to 100), otherwise 2 with fewer than
 * four cores, otherwise 1: every wait and margin is multiplied by it.
 */
function timeScale() {
  const text = process.env.PRNCFG_TEST_TIME_SCALE;
  if (text) {
    const value = Number(text);
    if (value >= 1 && value <= 100) return value;
  }
  const cores = os.availableParallelism ? os.availableParallelism() : os.cpus().length;
  return cores < 4 ? 2 : 1;
}
const scaled = (ms) => ms * timeScale();

// Each test's cleanups run last first, as they were set up: a printer is
// closed before its prncfg-sim stops, which stops before its folder goes.
const cleanups = new WeakMap();
function cleanup(t, step) {
  if (!cleanups.has(t)) {
    const steps = [];
    cleanups.set(t, steps);
    t.after(async () => {
      while (steps.length) await steps.pop()();
    });
  }
  cleanups.get(t).push(step);
}

/** A scratch folder for one test, removed with it. */
function scratch(t) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "prncfg-node-"));
  cleanup(t, () => fs.rmSync(folder, { recursive: true, force: true }));
  return folder;
}

/** A state file of prncfg-sim holding these switches ({ 5: "00000100" }). */
function stateFile(folder, switches = {}, name = `state${fs.readdirSync(folder).length}.json`) {
  const file = path.join(folder, name);
  fs.writeFileSync(file, JSON.stringify({ switches }));
  return file;
}

/**
 * Starts prncfg-sim with these arguments (TCP on a free port unless --pty is
 * among them) and resolves with the URI it serves; it is stopped after the test.
 */
async function startSim(t, args = []) {
  const program = process.env.PRNCFG_SIM;
  if (!program) throw new Error("PRNCFG_SIM does not name prncfg-sim");
  const serving = args.includes("--pty") ? [] : ["--tcp", "0"];
  const child = spawn(program, [...serving, ...args], { stdio: ["ignore", "pipe", "pipe"] });
  cleanup(t, () => new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once("exit", resolve);
    child.kill();
  }));
  let errors = "";
  child.stderr.on("data", (chunk) => { errors += chunk; });
  const lines = readline.createInterface({ input: child.stdout });
  const uri = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`prncfg-sim ${args.join(" ")} did not start`)),
      scaled(10000));
    lines.once("line", (line) => {
      clearTimeout(timer);
      if (line.startsWith("listening ")) resolve(line.slice("listening ".length).trim());
      else reject(new Error(`prncfg-sim ${args.join(" ")}: ${line} ${errors}`));
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`prncfg-sim ${args.join(" ")} ended (${code}): ${errors}`));
    });
  });
  return uri;
}

/**
 * A printer over a fresh virtual printer holding `switches`, reached in one
 * of the ways a host has: "tcp" (prncfg-sim over TCP) or "sim" (the sim: port
 * in this process). Faults are the sim: URI's words ("silent", "noack",
 * "busy-after-enter=6"), given to prncfg-sim as its options. Closed after the test.
 */
async function openPrinter(t, kind, { switches = {}, faults = [], ...options } = {}) {
  const folder = scratch(t);
  const state = stateFile(folder, switches);
  let uri;
  if (kind === "sim") {
    uri = `sim:${state}${faults.length ? `?${faults.join("&")}` : ""}`;
  } else {
    const args = ["--state", state];
    for (const fault of faults) {
      const [name, value] = fault.split("=");
      args.push(`--${name === "noack" ? "no-ack" : name}`, ...(value === undefined ? [] : [value]));
    }
    uri = await startSim(t, args);
  }
  const printer = await prncfg.open(uri, options);
  cleanup(t, () => printer.close());
  return printer;
}

module.exports = { cleanup, openPrinter, prncfg, scaled, scratch, startSim, stateFile, timeScale };
