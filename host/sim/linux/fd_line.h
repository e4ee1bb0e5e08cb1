// A served line over a POSIX descriptor: a connected socket (written with
// send, so that a closed peer is an error rather than SIGPIPE) or the master
// side of a pseudo-terminal, with a second descriptor that asks for a stop
// when it becomes readable.
#pragma once

#include "sim/served_line.h"

namespace prncfg::host {

class FdLine : public ServedLine {
 public:
  // lineFd is switched to non-blocking mode; stopFd may be -1. Neither is
  // closed by the line.
  FdLine(int lineFd, int stopFd);

  bool Wait(bool wantRead, bool wantWrite, bool forever, Clock::time_point until,
            Ready* ready) override;
  Io Read(uint8_t* buffer, size_t size, size_t* count) override;
  Io Write(const uint8_t* data, size_t size, size_t* count) override;
  std::string Error(const char* what) const override;

 private:
  int lineFd_;
  int stopFd_;
  bool isSocket_;
  bool hungUp_ = false;  // the last wait saw POLLHUP
  int error_ = 0;
};

}  // namespace prncfg::host
