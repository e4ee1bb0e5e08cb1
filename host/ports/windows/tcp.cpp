// A raw TCP printer port through Winsock 2: a non-blocking socket waited on
// with select(), connected within the timeout. Nagle's algorithm is off, as
// each small command waits for its reply.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "files/windows/system_error.h"
#include "ports/backend.h"
#include "ports/uri.h"

namespace prncfg::host {
namespace {

// Winsock is started once for the process and left running until it ends.
bool StartWinsock(int* error) {
  static int startError = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  *error = startError;
  return startError == 0;
}

// Errors after which the socket will never carry bytes again.
bool PeerGone(int error) {
  return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAENETRESET ||
         error == WSAESHUTDOWN || error == WSAENOTCONN || error == WSAENETDOWN;
}

timeval Until(ByteStream::Clock::time_point until) {
  const auto left =
      std::chrono::duration_cast<std::chrono::microseconds>(until - ByteStream::Clock::now());
  const long long us = std::max<long long>(0, left.count());
  timeval result{};
  result.tv_sec = static_cast<long>(us / 1'000'000);
  result.tv_usec = static_cast<long>(us % 1'000'000);
  return result;
}

class SocketStream : public ByteStream {
 public:
  explicit SocketStream(SOCKET socket) : socket_(socket) {}
  ~SocketStream() override { closesocket(socket_); }
  SocketStream(const SocketStream&) = delete;
  SocketStream& operator=(const SocketStream&) = delete;

  // Each pass receives once and, when nothing was there, waits once; the
  // wait ends at `until`, after which one last receive is tried.
  Result Read(uint8_t* buffer, size_t size, Clock::time_point until) override {
    const int want = static_cast<int>(std::min<size_t>(size, 1 << 30));
    for (;;) {
      const int n = recv(socket_, reinterpret_cast<char*>(buffer), want, 0);
      if (n > 0) {
        Result result;
        result.count = static_cast<size_t>(n);
        return result;
      }
      if (n == 0) {
        Result result;
        result.status = Status::kPeerClosed;
        return result;
      }
      const int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK && error != WSAEINTR) return Failure(error);
      if (Clock::now() >= until) return {};
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(socket_, &readable);
      timeval timeout = Until(until);
      if (select(0, &readable, nullptr, nullptr, &timeout) == SOCKET_ERROR) {
        return Failure(WSAGetLastError());
      }
    }
  }

  Result Write(const uint8_t* data, size_t size) override {
    const int offered = static_cast<int>(std::min<size_t>(size, 1 << 30));
    const int n = send(socket_, reinterpret_cast<const char*>(data), offered, 0);
    Result result;
    if (n >= 0) {
      result.count = static_cast<size_t>(n);
      return result;
    }
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK || error == WSAEINTR) return result;
    return Failure(error);
  }

 private:
  static Result Failure(int error) {
    Result result;
    result.status = PeerGone(error) ? Status::kPeerClosed : Status::kFailed;
    result.error = SystemErrorText(static_cast<unsigned long>(error));
    return result;
  }

  SOCKET socket_;
};

// Connects a non-blocking socket within timeoutMs; returns 0 or a Winsock
// error. A refused connection shows in the exception set.
int ConnectWithin(SOCKET socket, const sockaddr* address, int length, int timeoutMs) {
  if (connect(socket, address, length) == 0) return 0;
  const int error = WSAGetLastError();
  if (error != WSAEWOULDBLOCK) return error;
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int ready = select(0, nullptr, &writable, &failed, &timeout);
  if (ready == 0) return WSAETIMEDOUT;
  if (ready == SOCKET_ERROR) return WSAGetLastError();
  int result = 0;
  int size = sizeof result;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result), &size) != 0) {
    return WSAGetLastError();
  }
  if (result == 0 && !FD_ISSET(socket, &writable)) return WSAECONNREFUSED;
  return result;
}

}  // namespace

std::unique_ptr<ByteStream> OpenTcpStream(const std::string& host, uint16_t port,
                                          int connectTimeoutMs) {
  const std::string name = HostAndPort(host, port);
  int error = 0;
  if (!StartWinsock(&error)) {
    throw ConnectionError(ConnectionError::Kind::kOpenFailed,
                          "Cannot start Windows Sockets: " + SystemErrorText(error) + ".");
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    throw ConnectionError(ConnectionError::Kind::kOpenFailed,
                          "Cannot find the printer host " + host + ": " +
                              SystemErrorText(static_cast<unsigned long>(rc)) + ".");
  }
  SOCKET socket = INVALID_SOCKET;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    socket = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (socket == INVALID_SOCKET) {
      error = WSAGetLastError();
      continue;
    }
    u_long nonBlocking = 1;
    if (ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
      error = WSAGetLastError();
    } else {
      error = ConnectWithin(socket, a->ai_addr, static_cast<int>(a->ai_addrlen), connectTimeoutMs);
    }
    if (error == 0) break;
    closesocket(socket);
    socket = INVALID_SOCKET;
  }
  freeaddrinfo(found);
  if (socket == INVALID_SOCKET) {
    throw ConnectionError(ConnectionError::Kind::kOpenFailed,
                          "Cannot connect to the printer at " + name + ": " +
                              SystemErrorText(static_cast<unsigned long>(error)) + ".");
  }
  const BOOL one = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return std::make_unique<SocketStream>(socket);
}

}  // namespace prncfg::host
