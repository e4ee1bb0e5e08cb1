// A virtual printer whose switches live in a state file: loaded when it is
// made, saved atomically after every applied set command through the
// system's file operations (file_ops.h).
//
// State file (JSON):
//   {"switches": {"1": "00000000", "2": "00000000", ..., "8": "10000001"}}
// Each key is a switch number 1..255 in decimal, each value eight characters
// '0' or '1', bit 8 first and bit 1 last. Every switch the printer keeps is
// written. A missing file is a fresh printer (all bits 0) and is created on the
// first applied set command; a file that exists but is not of this form is an
// error (SimError), never replaced. Saving writes a temporary file in the same
// folder, flushes it to disk and moves it over the state file
// (files::ReplaceFileContents), so a reader sees the old state or the new one,
// never a mix.
#pragma once

#include <string>

#include "virtual_printer.h"

namespace prncfg::host {

// A simulated printer as the sim: port and prncfg-sim are told to make it.
struct SimOptions {
  int switches = 8;       // keeps switches 1..switches (at least as many as the state file names)
  std::string stateFile;  // empty: nothing is loaded or saved
  SimFaults faults;
};

class PersistentPrinter : public VirtualPrinter {
 public:
  // Loads the state file when one is named. Throws SimError for a malformed
  // or unreadable state file or a switch count outside 1..255.
  explicit PersistentPrinter(SimOptions options = {});

  const std::string& StateFile() const { return stateFile_; }
  // The message of the last failed save, empty when every save succeeded.
  const std::string& SaveError() const { return saveError_; }

  // The switches in the state-file format.
  std::string StateJson() const;

 protected:
  void OnSwitchesSet() override;

 private:
  void LoadState();

  std::string stateFile_;
  std::string saveError_;
};

}  // namespace prncfg::host
