// A host port whose other end is a virtual printer, for tests that make the
// port misbehave: every call can be intercepted and answered some other way
// (a failing status, a short or over-reported count, bytes of its own, a
// handle that drops to 0), and by default it behaves like a good line.
#pragma once

#include <prncfg.h>

#include <cstdint>
#include <functional>
#include <string>

#include "sim/virtual_printer.h"

namespace prncfg::test {

enum class PortCallKind { kRead, kWrite, kWriteCheck, kPrepareHook };

// One call of a port function as the library made it.
struct PortCallArgs {
  PortCallKind kind;
  int index;                   // 0 for the first call the port sees
  uint8_t* readBuffer;         // read: the library's block
  const uint8_t* writeBuffer;  // write: the bytes offered
  uint32_t size;               // read and write
  uint32_t* count;             // read and write: where the count goes (set to 0)
};

class PrinterPort {
 public:
  // The port functions reach this object on the thread that creates it, for
  // as long as it lives.
  explicit PrinterPort(host::VirtualPrinter& printer);
  ~PrinterPort();
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  PortInterface* port() { return &port_; }
  host::VirtualPrinter& printer() { return printer_; }
  void SetHandle(uintptr_t handle) { port_.handle = handle; }

  // Answers every call when set; it may hand the call to Pass() or build its
  // own answer with Deliver() and Collect().
  std::function<PortStatus(const PortCallArgs&)> intercept;

  // What a good line does: a write hands every byte to the printer, a read
  // hands out the printer's pending reply bytes (PRNCFG_PORT_NO_DATA when it
  // has none), writeCheck says yes and prepareHook drops stale reply bytes.
  PortStatus Pass(const PortCallArgs& call);
  // Hands `size` bytes to the printer.
  void Deliver(const uint8_t* bytes, uint32_t size);
  // Moves up to `size` pending reply bytes into `buffer`; returns how many.
  uint32_t Collect(uint8_t* buffer, uint32_t size);

  // From now on every reply the printer makes is lost on the line.
  void FallSilent() { silent_ = true; }

  int calls() const { return calls_; }
  // The calls as letters: R read, W write, C writeCheck, P prepareHook.
  const std::string& letters() const { return letters_; }

  // Entry point of the C port functions.
  PortStatus Call(PortCallKind kind, uint8_t* readBuffer, const uint8_t* writeBuffer, uint32_t size,
                  uint32_t* count);

 private:
  host::VirtualPrinter& printer_;
  PortInterface port_{};
  PrinterPort* previous_;
  bool silent_ = false;
  int calls_ = 0;
  std::string letters_;
};

}  // namespace prncfg::test
