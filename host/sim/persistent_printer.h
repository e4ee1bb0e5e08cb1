// A virtual printer whose switches live in a state file: locked and loaded
// when it is made, saved atomically after every applied set command (a set
// whose save fails is undone).
//
// State file (JSON):
//   {"switches": {"1": "00000000", "2": "00000000", ..., "8": "10000001"}}
// Each key is a switch number 1..255 in decimal, each value eight characters
// '0' or '1', bit 8 first and bit 1 last. Every switch the printer keeps is
// written. A missing file is a fresh printer (all bits 0) and is created on the
// first applied set command; a file that exists but is not of this form is an
// error (SimError), never replaced, and so is one that is not a regular file
// or is larger than kMaxStateBytes. Saving writes a temporary file in the
// same directory, fsyncs it, renames it over the state file and fsyncs the
// directory, so a reader sees the old state or the new one, never a mix.
//
// The printer holds an exclusive lock on its state file for its whole life,
// so that two printers on one file (two prncfg runs, or prncfg and
// prncfg-sim) never both load the old state and lose one's save; a save also
// removes the temporary files that earlier saves, killed part way, left.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/sim_options.h"
#include "sim/virtual_printer.h"

namespace prncfg::host {

// Far above any real state (255 switches take about 5 KB).
constexpr size_t kMaxStateBytes = 1 << 20;

namespace files {
class FileLock;
}

// The state file is locked by another virtual printer for all of the wait.
class StateFileInUse : public SimError {
 public:
  using SimError::SimError;
};

class PersistentPrinter : public VirtualPrinter {
 public:
  // Locks and loads the state file when one is named. Throws SimError for a
  // malformed or unreadable state file, one in use by another printer beyond
  // options.lockWaitMs, or a switch count outside 1..255.
  explicit PersistentPrinter(SimOptions options = {});
  ~PersistentPrinter() override;
  PersistentPrinter(const PersistentPrinter&) = delete;
  PersistentPrinter& operator=(const PersistentPrinter&) = delete;

  const std::string& StateFile() const { return stateFile_; }
  // The message of the last save when it failed, empty when it succeeded. A
  // set whose save failed is undone: the printer keeps the bits its file
  // holds.
  const std::string& SaveError() const { return saveError_; }

  // The switches in the state-file format.
  std::string StateJson() const;

 protected:
  void OnSwitchesSet() override;

 private:
  void LoadState();
  std::vector<uint8_t> Switches() const;
  // A fresh printer of the model: its defaults, and its read-only bits.
  void TakeModel(const std::string& name);

  std::string stateFile_;
  std::string saveError_;
  std::vector<uint8_t> stored_;  // the switches as the state file holds them
  std::unique_ptr<files::FileLock> lock_;
};

}  // namespace prncfg::host
