// What the stand-in openers of port_openers_stub.cpp were last asked to
// open, for the URI fuzz target to check against the URI's rules.
#pragma once

#include <cstdint>
#include <string>

#include "persistent_printer.h"

namespace prncfg::host {

struct OpenedPort {
  enum class Kind { kNone, kSerial, kUsbPrinter, kTcp, kSim };
  Kind kind = Kind::kNone;
  std::string target;  // device, host or state file
  uint32_t baud = 0;   // serial
  uint16_t port = 0;   // tcp
  SimOptions sim;      // sim
};

// This thread's record; the target resets it before each URI.
OpenedPort& LastOpened();

}  // namespace prncfg::host
