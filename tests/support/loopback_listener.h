// A TCP socket on 127.0.0.1 at a port the system picked, for tests that play
// the far side of a tcp: port, closed with the object.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace prncfg::test {

class LoopbackListener {
 public:
  // kBoundOnly keeps the port from other programs and refuses connections.
  enum class Mode { kListening, kBoundOnly };

  // `socketFlags` are added to the socket's type (SOCK_NONBLOCK). Throws
  // when the system gives no such socket.
  explicit LoopbackListener(Mode mode = Mode::kListening, int socketFlags = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | socketFlags, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        (mode == Mode::kListening && ::listen(fd_, SOMAXCONN) != 0) ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      if (fd_ >= 0) ::close(fd_);
      throw std::runtime_error("cannot bind a socket on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int fd() const { return fd_; }
  uint16_t port() const { return port_; }
  std::string uri() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
  // Hands the socket over; the caller closes it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A TCP port on 127.0.0.1 that nobody listens on: bound and closed again.
inline uint16_t ClosedLoopbackPort() {
  return LoopbackListener(LoopbackListener::Mode::kBoundOnly).port();
}

}  // namespace prncfg::test
