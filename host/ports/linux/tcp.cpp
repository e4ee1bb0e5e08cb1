// A raw TCP printer port over BSD sockets. Commands are small and each waits
// for its reply, so Nagle's algorithm is off: it would hold a request back
// until the previous segment is acknowledged.
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "ports/backend.h"
#include "ports/linux/fd_stream.h"
#include "ports/uri.h"

namespace prncfg::host {
namespace {

// Connects a non-blocking socket within timeoutMs; returns 0 or an errno.
int ConnectWithin(int fd, const sockaddr* address, socklen_t length, int timeoutMs) {
  if (::connect(fd, address, length) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  pollfd entry{fd, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

}  // namespace

std::unique_ptr<ByteStream> OpenTcpStream(const std::string& host, uint16_t port,
                                          int connectTimeoutMs) {
  const std::string name = HostAndPort(host, port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    throw ConnectionError(ConnectionError::Kind::kOpenFailed,
                          "Cannot find the printer host " + host + ": " + ::gai_strerror(rc) + ".",
                          ConnectionError::Cause::kNotFound);
  }
  int error = 0;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    error = ConnectWithin(fd, a->ai_addr, a->ai_addrlen, connectTimeoutMs);
    if (error == 0) break;
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    throw ConnectionError(
        ConnectionError::Kind::kOpenFailed,
        "Cannot connect to the printer at " + name + ": " + ErrnoText(error) + ".",
        OpenFailureCause(error));
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return std::make_unique<FdStream>(fd, FdKind::kSocket);
}

}  // namespace prncfg::host
