// The Windows served line: non-blocking send and recv, WSAPoll for the waits.
#include "sim/windows/socket_line.h"

#include <algorithm>
#include <chrono>

#include "files/windows/system_error.h"

namespace prncfg::host {
namespace {

// The longest slice of a wait before the stop flag is looked at again.
constexpr int kStopCheckMs = 50;

bool PeerGone(int error) {
  return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN ||
         error == WSAENETRESET;
}

}  // namespace

SocketLine::SocketLine(SOCKET socket, const std::atomic<bool>& stop)
    : socket_(socket), stop_(stop) {
  u_long nonBlocking = 1;
  ioctlsocket(socket_, FIONBIO, &nonBlocking);
}

bool SocketLine::Wait(bool wantWrite, bool forever, Clock::time_point until, Ready* ready) {
  *ready = Ready{};
  for (;;) {
    if (stop_.load()) {
      ready->stopped = true;
      return true;
    }
    int sliceMs = kStopCheckMs;
    if (!forever) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return true;
      sliceMs = static_cast<int>(std::min<long long>(left, kStopCheckMs));
    }
    WSAPOLLFD entry{};
    entry.fd = socket_;
    entry.events = static_cast<SHORT>(POLLRDNORM | (wantWrite ? POLLWRNORM : 0));
    const int count = WSAPoll(&entry, 1, sliceMs);
    if (count == SOCKET_ERROR) {
      error_ = WSAGetLastError();
      return false;
    }
    if (count == 0) continue;
    if (entry.revents & POLLNVAL) {
      error_ = WSAENOTSOCK;
      return false;
    }
    ready->readable = (entry.revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0;
    ready->writable = (entry.revents & POLLWRNORM) != 0;
    return true;
  }
}

ServedLine::Io SocketLine::Read(uint8_t* buffer, size_t size, size_t* count) {
  *count = 0;
  const int n = recv(socket_, reinterpret_cast<char*>(buffer),
                     static_cast<int>(std::min<size_t>(size, 1 << 20)), 0);
  if (n > 0) {
    *count = static_cast<size_t>(n);
    return Io::kDone;
  }
  if (n == 0) return Io::kClosed;
  const int error = WSAGetLastError();
  if (error == WSAEWOULDBLOCK) return Io::kWouldBlock;
  if (PeerGone(error)) return Io::kClosed;
  error_ = error;
  return Io::kFailed;
}

ServedLine::Io SocketLine::Write(const uint8_t* data, size_t size, size_t* count) {
  *count = 0;
  const int n = send(socket_, reinterpret_cast<const char*>(data),
                     static_cast<int>(std::min<size_t>(size, 1 << 20)), 0);
  if (n >= 0) {
    *count = static_cast<size_t>(n);
    return Io::kDone;
  }
  const int error = WSAGetLastError();
  if (error == WSAEWOULDBLOCK) return Io::kWouldBlock;
  if (PeerGone(error)) return Io::kClosed;
  error_ = error;
  return Io::kFailed;
}

std::string SocketLine::Error(const char* what) const {
  return std::string(what) + ": " + SystemErrorText(static_cast<unsigned long>(error_));
}

}  // namespace prncfg::host
