// The in-process virtual printer as a connection: what the host writes goes
// straight to the printer, and reads hand out its reply bytes as they fall
// due, with the same waiting as a real line (ReplyWait), so a paced or silent
// printer takes as long here as over a serial port.
#pragma once

#include "connection.h"
#include "line_timing.h"
#include "persistent_printer.h"

namespace prncfg::host {

class SimConnection : public Connection {
 public:
  // Throws SimError for a malformed state file or switch count.
  SimConnection(const SimOptions& sim, const ConnectionOptions& options);

  PortStatus Read(uint8_t* buffer, uint32_t size, uint32_t* received) override;
  // The first faults().busyWrites writes answer PRNCFG_PORT_BUSY and accept
  // nothing.
  PortStatus Write(const uint8_t* buffer, uint32_t size, uint32_t* written) override;
  bool IsOpen() const override { return true; }
  void DiscardInput() override;

  PersistentPrinter& printer() { return printer_; }
  // Why the last save of the state file failed; empty when it did not.
  const std::string& SaveError() const { return printer_.SaveError(); }

 private:
  void Trace(TraceDirection direction, const uint8_t* bytes, size_t count) const;

  PersistentPrinter printer_;
  ConnectionOptions options_;
  ReplyWait wait_;
  int busyLeft_;
};

}  // namespace prncfg::host
