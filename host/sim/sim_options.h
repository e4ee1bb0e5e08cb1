// How a virtual printer is to be made: its switch count, its state file and
// the faults it plays, as the sim: port and prncfg-sim are told them.
#pragma once

#include <string>

#include "sim/virtual_printer.h"

namespace prncfg::host {

// A simulated printer as the sim: port and prncfg-sim are told to make it.
struct SimOptions {
  int switches = 8;       // keeps switches 1..switches (at least as many as the state file names)
  std::string stateFile;  // empty: nothing is loaded or saved
  SimFaults faults;
  // How long to wait for another printer to release the state file; then
  // the state file is reported in use.
  int lockWaitMs = 0;
  // A model id or model file (files/model_file.h): a fresh printer starts at
  // its defaults, and its read-only fields' bits ignore the set command.
  std::string model;
};

}  // namespace prncfg::host
