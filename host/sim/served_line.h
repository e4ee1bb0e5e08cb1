// The line a LineServer serves, as its system makes it: a descriptor waited
// on with ppoll (linux/fd_line: a socket or a pty's master side) or a Winsock
// socket waited on with WSAPoll (windows/socket_line). The server decides
// what to send and when; a line only moves bytes and waits.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/virtual_printer.h"

namespace prncfg::host {

class ServedLine {
 public:
  using Clock = VirtualPrinter::Clock;

  enum class Io {
    kDone,        // count bytes moved (a read of 0 bytes is not kDone)
    kWouldBlock,  // nothing to read, or no room to write, for now
    kClosed,      // the peer hung up or reset the line
    kFailed,      // Error() says why
  };
  struct Ready {
    bool readable = false;  // a read will not block (bytes, end or error)
    bool writable = false;
    bool hungUp = false;   // the peer hung up or the line failed, even unwatched
    bool stopped = false;  // the server was told to stop
  };

  virtual ~ServedLine() = default;

  // Waits until the line is readable (when wantRead) or writable (when
  // wantWrite), hangs up, a stop is asked for, or `until` has passed (never,
  // when `forever`). False when the wait itself failed.
  virtual bool Wait(bool wantRead, bool wantWrite, bool forever, Clock::time_point until,
                    Ready* ready) = 0;
  virtual Io Read(uint8_t* buffer, size_t size, size_t* count) = 0;
  virtual Io Write(const uint8_t* data, size_t size, size_t* count) = 0;
  // The system's words for the last failure, with what was being done.
  virtual std::string Error(const char* what) const = 0;
};

}  // namespace prncfg::host
