#!/usr/bin/env node
"use strict";
// Checks the prebuilds of a packed tarball, where no Node.js of the target
// runs: each PLATFORM-ARCH folder holds exactly the two libraries the loader
// looks for, built for that architecture (ELF x86-64, PE i386 or PE x86-64),
// exporting every function lib/native.js declares, and a DLL imports nothing
// but Windows' own DLLs and its neighbour.
//
//   tools/check-prebuilds.js TARBALL PLATFORM-ARCH...

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const { fileNames } = require("../lib/library-names.js");

const MACHINES = { "linux-x64": ["elf", 0x3e], "win32-ia32": ["pe", 0x14c], "win32-x64": ["pe", 0x8664] };
const EXPORTS = {
  prncfg: ["Initialize", "Finalize", "RegisterCallback", "UnregisterCallback",
    "GetMemorySwitchSettings", "SetMemorySwitchSettings", "GetPrinterSetting", "SetPrinterSetting"],
  "prncfg-port": ["PrncfgPortOpen", "PrncfgPortRecord", "PrncfgPortClose", "PrncfgPortList"],
};
// What a DLL may import besides its neighbour: Windows' own libraries.
const SYSTEM_DLL = /^(kernel32|user32|advapi32|ws2_32|setupapi|msvcrt|ntdll|cfgmgr32|ole32|shell32|bcrypt|api-ms-win-[a-z0-9-]+)\.dll$/i;

class PeFile {
  constructor(file) {
    this.data = fs.readFileSync(file);
    const data = this.data;
    if (data.toString("latin1", 0, 2) !== "MZ") throw new Error("not a PE file");
    const pe = data.readUInt32LE(0x3c);
    if (data.toString("latin1", pe, pe + 4) !== "PE\0\0") throw new Error("no PE signature");
    this.machine = data.readUInt16LE(pe + 4);
    const sections = data.readUInt16LE(pe + 6);
    const optional = pe + 24;
    const magic = data.readUInt16LE(optional);
    const directories = optional + (magic === 0x20b ? 112 : 96);
    this.directory = (index) => [data.readUInt32LE(directories + 8 * index),
      data.readUInt32LE(directories + 8 * index + 4)];
    const table = optional + data.readUInt16LE(pe + 20);
    this.sections = Array.from({ length: sections }, (_, index) => {
      const at = table + 40 * index;
      return { address: data.readUInt32LE(at + 12), size: Math.max(data.readUInt32LE(at + 8),
        data.readUInt32LE(at + 16)), raw: data.readUInt32LE(at + 20) };
    });
  }

  offset(rva) {
    const section = this.sections.find((s) => rva >= s.address && rva < s.address + s.size);
    if (!section) throw new Error(`address 0x${rva.toString(16)} is in no section`);
    return rva - section.address + section.raw;
  }

  text(rva) {
    const at = this.offset(rva);
    return this.data.toString("latin1", at, this.data.indexOf(0, at));
  }

  imports() {
    const [rva] = this.directory(1);
    const names = [];
    for (let at = this.offset(rva); this.data.readUInt32LE(at + 12) !== 0; at += 20) {
      names.push(this.text(this.data.readUInt32LE(at + 12)));
    }
    return names;
  }

  exports() {
    const [rva] = this.directory(0);
    if (rva === 0) return [];
    const at = this.offset(rva);
    const count = this.data.readUInt32LE(at + 24);
    const names = this.offset(this.data.readUInt32LE(at + 32));
    return Array.from({ length: count }, (_, index) => this.text(this.data.readUInt32LE(names + 4 * index)));
  }
}

function elfMachine(file) {
  const data = fs.readFileSync(file);
  if (data.toString("latin1", 0, 4) !== "\x7fELF" || data[4] !== 2) throw new Error("not a 64-bit ELF file");
  return data.readUInt16LE(18);
}

function elfExports(file) {
  return execFileSync("nm", ["-D", "--defined-only", file], { encoding: "utf8" })
    .split("\n").map((line) => line.split(" ").pop());
}

function check(folder, prebuild) {
  const [kind, machine] = MACHINES[prebuild];
  const platform = prebuild.split("-")[0];
  const problems = [];
  const wanted = Object.keys(EXPORTS).map((stem) => fileNames(stem, platform)[0]);
  const present = fs.existsSync(folder) ? fs.readdirSync(folder).sort() : [];
  if (JSON.stringify(present) !== JSON.stringify([...wanted].sort())) {
    problems.push(`holds ${present.join(", ") || "nothing"}, not ${wanted.join(", ")}`);
    return problems;
  }
  Object.keys(EXPORTS).forEach((stem, index) => {
    const file = path.join(folder, wanted[index]);
    try {
      const pe = kind === "pe" ? new PeFile(file) : null;
      const found = pe ? pe.machine : elfMachine(file);
      if (found !== machine) {
        problems.push(`${wanted[index]} is for machine 0x${found.toString(16)}, not 0x${machine.toString(16)}`);
      }
      const exported = new Set(pe ? pe.exports() : elfExports(file));
      const missing = EXPORTS[stem].filter((name) => !exported.has(name));
      if (missing.length) problems.push(`${wanted[index]} does not export ${missing.join(", ")}`);
      if (pe) {
        const foreign = pe.imports().filter((name) => !SYSTEM_DLL.test(name) &&
          !present.some((own) => own.toLowerCase() === name.toLowerCase()));
        if (foreign.length) problems.push(`${wanted[index]} needs ${foreign.join(", ")}, which the package lacks`);
      }
    } catch (error) {
      problems.push(`${wanted[index]}: ${error.message}`);
    }
  });
  return problems;
}

function main(argv) {
  const [tarball, ...expected] = argv;
  if (!tarball || expected.length === 0 || expected.some((name) => !(name in MACHINES))) {
    console.error(`usage: check-prebuilds.js TARBALL PLATFORM-ARCH... (${Object.keys(MACHINES).join(", ")})`);
    return 2;
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "prncfg-prebuilds-"));
  try {
    execFileSync("tar", ["-xzf", tarball, "-C", work]);
    const prebuilds = path.join(work, "package", "prebuilds");
    const present = fs.existsSync(prebuilds) ? fs.readdirSync(prebuilds).sort() : [];
    const problems = [];
    if (JSON.stringify(present) !== JSON.stringify([...expected].sort())) {
      problems.push(`prebuilds/ holds ${present.join(", ") || "nothing"}, not ${expected.join(", ")}`);
    }
    for (const prebuild of expected) {
      for (const problem of check(path.join(prebuilds, prebuild), prebuild)) {
        problems.push(`prebuilds/${prebuild}: ${problem}`);
      }
    }
    for (const problem of problems) console.error(`${path.basename(tarball)}: ${problem}`);
    if (problems.length === 0) console.log(`${path.basename(tarball)}: ${expected.join(", ")} checked`);
    return problems.length ? 1 : 0;
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

process.exitCode = main(process.argv.slice(2));
