// Serves a VirtualPrinter over one file descriptor (a connected socket or the
// master side of a pseudo-terminal): the bytes that arrive go to the printer,
// and its replies are written back when they are due, so pacing and chunking
// show on the line as they would from a real printer.
#pragma once

#include <functional>
#include <string>

#include "sim/persistent_printer.h"

namespace prncfg::host {

class LineServer {
 public:
  enum class End {
    kPeerClosed,  // the other side closed the line (end of file or hang-up)
    kStopped,     // stopFd became readable
    kFailed,      // a read or write failed; Error() says why
  };

  using Sink = std::function<void(const std::string&)>;

  // `log`, when set, receives each command the printer understood (the
  // entries of VirtualPrinter::Log()); `errors`, when set, the message of each
  // failed save of the state file.
  explicit LineServer(PersistentPrinter& printer, Sink log = {}, Sink errors = {});

  // Serves until the peer closes, stopFd becomes readable (pass -1 for none)
  // or the line fails. lineFd is switched to non-blocking mode.
  End Serve(int lineFd, int stopFd);

  const std::string& Error() const { return error_; }

 private:
  void ReportLog();

  PersistentPrinter& printer_;
  Sink log_;
  Sink errors_;
  std::string error_;
  std::string lastSaveError_;
};

}  // namespace prncfg::host
