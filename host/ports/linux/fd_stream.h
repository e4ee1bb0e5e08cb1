// The POSIX byte stream: a non-blocking file descriptor (serial port, USB
// printer-class node, TCP socket) waited on with ppoll.
#pragma once

#include <string>

#include "ports/byte_stream.h"
#include "ports/connection.h"

namespace prncfg::host {

// What is behind a descriptor changes what its reads and writes mean.
enum class FdKind {
  kTerminal,  // a serial port: a read of 0 bytes means nothing has come yet
  kSocket,    // written with send(), so that a closed peer is an error, not SIGPIPE
  kDevice,    // any other node: a read of 0 bytes is its end
};

class FdStream : public ByteStream {
 public:
  // Takes ownership of fd, which must be in non-blocking mode.
  FdStream(int fd, FdKind kind) : fd_(fd), kind_(kind) {}
  ~FdStream() override;
  FdStream(const FdStream&) = delete;
  FdStream& operator=(const FdStream&) = delete;

  Result Read(uint8_t* buffer, size_t size, Clock::time_point until) override;
  Result Write(const uint8_t* data, size_t size) override;

 protected:
  int fd() const { return fd_; }

 private:
  int fd_;
  FdKind kind_;
};

// The text of errno, for messages.
std::string ErrnoText(int error);

// Why an open or connect failed, from its errno.
ConnectionError::Cause OpenFailureCause(int error);

}  // namespace prncfg::host
