#!/usr/bin/env node
"use strict";
// Makes the npm tarball prncfg-VERSION.tgz: the package's files, the
// project's licence, package.json with the project's version, and each
// prebuild's libraries under prebuilds/PLATFORM-ARCH/ (symbolic links
// followed, so each file is there under the name the loader looks for).
//
//   tools/pack.js --out DIR [--prebuild PLATFORM-ARCH=FILE,FILE ...]
//
// The tarball is written to DIR by `npm pack`; the staging folder is
// DIR/prncfg-package. Nothing is fetched.

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");

const PACKAGE = path.resolve(__dirname, "..");
const ROOT = path.resolve(PACKAGE, "..", "..");

function parse(argv) {
  const options = { out: null, prebuilds: [] };
  for (let index = 0; index < argv.length; index += 1) {
    const argument = argv[index];
    if (argument === "--out") options.out = path.resolve(argv[++index]);
    else if (argument === "--prebuild") {
      const [name, files] = (argv[++index] ?? "").split("=");
      if (!/^(linux|win32|darwin)-(x64|ia32|arm64)$/.test(name) || !files) {
        throw new Error(`--prebuild takes PLATFORM-ARCH=FILE,FILE, not ${argv[index]}`);
      }
      options.prebuilds.push([name, files.split(",")]);
    } else throw new Error(`unknown argument ${argument}`);
  }
  if (!options.out) throw new Error("usage: pack.js --out DIR [--prebuild PLATFORM-ARCH=FILE,FILE ...]");
  return options;
}

function copy(from, to) {
  fs.mkdirSync(path.dirname(to), { recursive: true });
  fs.copyFileSync(fs.realpathSync(from), to);
}

function main() {
  const options = parse(process.argv.slice(2));
  const manifest = JSON.parse(fs.readFileSync(path.join(PACKAGE, "package.json"), "utf8"));
  const { version } = require(path.join(PACKAGE, "lib", "tables.json"));
  const stage = path.join(options.out, "prncfg-package");
  fs.rmSync(stage, { recursive: true, force: true });
  fs.mkdirSync(stage, { recursive: true });
  for (const entry of manifest.files) {
    const source = path.join(PACKAGE, entry);
    if (entry === "LICENSE") copy(path.join(ROOT, "LICENSE"), path.join(stage, "LICENSE"));
    else if (entry.endsWith("/")) {
      if (fs.existsSync(source)) fs.cpSync(source, path.join(stage, entry), { recursive: true });
    } else copy(source, path.join(stage, entry));
  }
  for (const [name, files] of options.prebuilds) {
    for (const file of files) copy(file, path.join(stage, "prebuilds", name, path.basename(file)));
  }
  manifest.version = version;
  delete manifest.scripts;
  delete manifest.devDependencies;
  fs.writeFileSync(path.join(stage, "package.json"), `${JSON.stringify(manifest, null, 2)}\n`);
  const packed = JSON.parse(execFileSync("npm", ["pack", "--json", "--ignore-scripts",
    "--pack-destination", options.out], { cwd: stage, encoding: "utf8" }));
  console.log(path.join(options.out, packed[0].filename));
}

try {
  main();
} catch (error) {
  console.error(`pack.js: ${error.message}`);
  process.exit(1);
}
