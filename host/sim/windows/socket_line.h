// A served line over a connected Winsock socket, waited on with WSAPoll. A
// stop is asked for through a flag (set by the console's control handler):
// the waits are cut into short slices so that it is seen promptly.
#pragma once

#include <winsock2.h>

#include <atomic>

#include "sim/served_line.h"

namespace prncfg::host {

class SocketLine : public ServedLine {
 public:
  // The socket is switched to non-blocking mode and not closed by the line.
  SocketLine(SOCKET socket, const std::atomic<bool>& stop);

  bool Wait(bool wantWrite, bool forever, Clock::time_point until, Ready* ready) override;
  Io Read(uint8_t* buffer, size_t size, size_t* count) override;
  Io Write(const uint8_t* data, size_t size, size_t* count) override;
  std::string Error(const char* what) const override;

 private:
  SOCKET socket_;
  const std::atomic<bool>& stop_;
  int error_ = 0;
};

}  // namespace prncfg::host
