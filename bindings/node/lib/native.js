"use strict";
// Finding libprncfg and libprncfg-port and declaring their functions for
// koffi. Used by the printers' worker threads only: nothing here runs on the
// main thread, so a slow load or call never holds up the event loop.

const fs = require("node:fs");
const path = require("node:path");
const koffi = require("koffi");

const { fileNames } = require("./library-names.js");

const PACKAGE_DIR = path.resolve(__dirname, "..");

/**
 * Where a library is looked for, in the order of docs/bindings.md: the file
 * the variable names (which must load when set), the package's own folder,
 * the package's prebuild for this platform and architecture
 * (prebuilds/PLATFORM-ARCH, as npm packages lay out native files), then the
 * system's search by file name. Each entry is [file, mustLoad].
 */
function candidates(stem, variable, env = process.env, platform = process.platform,
  arch = process.arch) {
  const names = fileNames(stem, platform);
  const bundled = (folder) => names.map((name) => path.join(folder, name))
    .filter((file) => fs.existsSync(file)).map((file) => [file, false]);
  return [
    ...(env[variable] ? [[env[variable], true]] : []),
    ...bundled(PACKAGE_DIR),
    ...bundled(path.join(PACKAGE_DIR, "prebuilds", `${platform}-${arch}`)),
    ...names.map((name) => [name, false]),
  ];
}

class LibraryNotFound extends Error {}

function load(stem, variable) {
  const tried = [];
  for (const [candidate, mustLoad] of candidates(stem, variable)) {
    try {
      return koffi.load(candidate);
    } catch (error) {
      if (mustLoad) {
        throw new LibraryNotFound(`${variable}=${candidate} could not be loaded: ${error.message}`);
      }
      tried.push(`${candidate} (${error.message})`);
    }
  }
  throw new LibraryNotFound(
    `${stem} was not found for ${process.platform}-${process.arch}: tried ${tried.join("; ")}; ` +
      `install it or name its file in ${variable}`);
}

const ProgressCallback = koffi.proto("int32_t PrncfgProgress(int32_t percent, void *context)");

/** Loads both libraries and declares the functions a printer's worker calls. */
function declare() {
  const core = load("prncfg", "PRNCFG_LIBRARY");
  const port = load("prncfg-port", "PRNCFG_PORT_LIBRARY");
  return {
    koffi,
    ProgressCallback,
    Initialize: core.func("void *Initialize(void *port)"),
    Finalize: core.func("void Finalize(_Inout_ void **engine)"),
    RegisterCallback: core.func(
      "int32_t RegisterCallback(void *engine, PrncfgProgress *callback, void *context)"),
    UnregisterCallback: core.func("int32_t UnregisterCallback(void *engine)"),
    GetMemorySwitchSettings: core.func(
      "int32_t GetMemorySwitchSettings(void *engine, int32_t count, uint8_t *records)"),
    SetMemorySwitchSettings: core.func(
      "int32_t SetMemorySwitchSettings(void *engine, int32_t count, uint8_t *records)"),
    GetPrinterSetting: core.func("int32_t GetPrinterSetting(void *engine, uint8_t *setting)"),
    SetPrinterSetting: core.func("int32_t SetPrinterSetting(void *engine, uint8_t *setting)"),
    PrncfgPortOpen: port.func(
      "int32_t PrncfgPortOpen(const char *uri, uint32_t timeoutMs, _Inout_ void **port, " +
        "uint8_t *message, uint32_t messageSize)"),
    PrncfgPortRecord: port.func("void *PrncfgPortRecord(void *port)"),
    PrncfgPortClose: port.func("void PrncfgPortClose(_Inout_ void **port)"),
    PrncfgPortList: port.func(
      "int32_t PrncfgPortList(uint8_t *buffer, uint32_t size, _Out_ uint32_t *needed)"),
  };
}

module.exports = { candidates, declare, fileNames, LibraryNotFound };
