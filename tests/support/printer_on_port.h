// The virtual printer behind a ScriptedPort: every byte a write accepts goes
// to the printer, and each of its replies waits as one read of status 0.
#pragma once

#include <cstdint>

#include "scripted_port.h"
#include "sim/virtual_printer.h"

namespace prncfg::test {

class PrinterOnPort : public host::VirtualPrinter {
 public:
  // Keeps every switch a request can name, 1 to 255, all bits 0.
  explicit PrinterOnPort(ScriptedPort& port);
  PrinterOnPort(const PrinterOnPort&) = delete;
  PrinterOnPort& operator=(const PrinterOnPort&) = delete;

  void SetAllSwitches(uint8_t value);
};

}  // namespace prncfg::test
