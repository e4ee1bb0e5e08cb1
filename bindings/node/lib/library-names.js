"use strict";
// The file names a system gives the libraries (soname 0), for the loader and
// for the check of the prebuilds, which runs where koffi is not installed.

/** The file names of the library `stem` on `platform`, the one to ship first. */
function fileNames(stem, platform = process.platform) {
  if (platform === "win32") return [`${stem}.dll`, `lib${stem}.dll`];
  if (platform === "darwin") return [`lib${stem}.0.dylib`, `lib${stem}.dylib`];
  return [`lib${stem}.so.0`];
}

module.exports = { fileNames };
