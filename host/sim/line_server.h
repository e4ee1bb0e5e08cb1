// Serves a VirtualPrinter over one line (a connected socket, or the master
// side of a pseudo-terminal, as the system's ServedLine makes it): the bytes
// that arrive go to the printer, and its replies are written back when they
// are due, so pacing and chunking show on the line as they would from a real
// printer.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "sim/persistent_printer.h"
#include "sim/served_line.h"

namespace prncfg::host {

// Replies the peer has not taken yet are kept up to this many bytes; a peer
// that sends requests and never reads its replies is dropped past it, so that
// it cannot grow the server.
constexpr size_t kMaxUnsentBytes = 256 * 1024;

// What a server gives one peer before it drops it.
struct ServeLimits {
  // A peer that sends nothing and is sent nothing for this long is
  // dropped, so that it cannot hold the line from the next one; 0: never.
  int idleTimeoutMs = 0;
  size_t maxUnsentBytes = kMaxUnsentBytes;
};

class LineServer {
 public:
  using Clock = VirtualPrinter::Clock;
  enum class End {
    kPeerClosed,  // the other side closed the line (end of file or hang-up)
    kStopped,     // the line was told to stop (stopFd became readable)
    kFailed,      // a read or write failed; Error() says why
    kDropped,     // the peer went past a limit; Error() says which
  };

  using Sink = std::function<void(const std::string&)>;

  // `log`, when set, receives each command the printer understood (the
  // entries of VirtualPrinter::Log()); `errors`, when set, the message of each
  // failed save of the state file.
  explicit LineServer(PersistentPrinter& printer, Sink log = {}, Sink errors = {});

  // Serves until the peer closes, the line is told to stop, it fails or the
  // peer goes past a limit. The replies not yet sent are released on return.
  End Serve(ServedLine& line, const ServeLimits& limits = {});
#ifndef _WIN32
  // The same over a descriptor, until stopFd becomes readable (pass -1 for
  // none); lineFd is switched to non-blocking mode (linux/fd_line.cpp).
  End Serve(int lineFd, int stopFd, const ServeLimits& limits = {});
#endif

  const std::string& Error() const { return error_; }

 private:
  struct Pending;

  void ReportLog();
  // One turn of Serve, in its order: takes the replies that are due (false,
  // and Error() set, when the peer has left too many unread); writes what
  // the line takes of them; passes what arrived to the printer. The last two
  // give how the serving ends when it does.
  bool QueueDueReplies(Pending& pending, const ServeLimits& limits);
  std::optional<End> FlushReplies(ServedLine& line, Pending& pending);
  std::optional<End> ReadRequests(ServedLine& line, Pending& pending);
  End Failed(ServedLine& line, const char* what);

  PersistentPrinter& printer_;
  Sink log_;
  Sink errors_;
  std::string error_;
  std::string lastSaveError_;
};

}  // namespace prncfg::host
