// The in-process virtual printer as a connection: what the host writes goes
// straight to the printer, and reads hand out its reply bytes as they fall
// due, under the same line timing as a real port, so a paced or silent
// printer takes as long here as over a serial port. No system call is made
// but the sleeps of the wait and the saving of the state file.
#pragma once

#include "ports/line_timing.h"
#include "sim/persistent_printer.h"

namespace prncfg::host {

class PrinterStream;

class SimConnection : public LineConnection {
 public:
  // Throws SimError for a malformed state file or switch count. The first
  // faults.busyWrites writes answer PRNCFG_PORT_BUSY and accept nothing, and
  // so do the first faults.busyWritesAfterEnter writes after the printer
  // first acknowledged user setting mode; a chunked reply comes one piece
  // per read.
  SimConnection(const SimOptions& sim, const ConnectionOptions& options);

  PersistentPrinter& Printer() { return printer_; }
  // Why the last save of the state file failed; empty when it did not.
  const std::string& SaveError() const { return printer_.SaveError(); }

 private:
  SimConnection(PrinterStream* stream, const SimOptions& sim, const ConnectionOptions& options);

  PersistentPrinter& printer_;
};

}  // namespace prncfg::host
