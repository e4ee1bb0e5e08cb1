// Serves a VirtualPrinter over one file descriptor (a connected socket or the
// master side of a pseudo-terminal): the bytes that arrive go to the printer,
// and its replies are written back when they are due, so pacing and chunking
// show on the line as they would from a real printer.
#pragma once

#include <functional>
#include <string>

#include "virtual_printer.h"

namespace prncfg::host {

class LineServer {
 public:
  enum class End {
    kPeerClosed,  // the other side closed the line (end of file or hang-up)
    kStopped,     // stopFd became readable
    kFailed,      // a read or write failed; error() says why
  };

  // `log`, when set, receives each command the printer understood and each
  // failed save of its state file.
  LineServer(VirtualPrinter& printer, std::function<void(const std::string&)> log = {});

  // Serves until the peer closes, stopFd becomes readable (pass -1 for none)
  // or the line fails. lineFd is switched to non-blocking mode.
  End Serve(int lineFd, int stopFd);

  const std::string& error() const { return error_; }

 private:
  void ReportLog();

  VirtualPrinter& printer_;
  std::function<void(const std::string&)> log_;
  std::string error_;
  std::string lastSaveError_;
};

}  // namespace prncfg::host
