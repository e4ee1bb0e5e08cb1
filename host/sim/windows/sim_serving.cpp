// prncfg-sim's Windows side: a TCP listener over Winsock, one connection at a
// time, until Ctrl-C, Ctrl-Break or the console closing. Windows has no
// pseudo-terminals: --pty is refused with a pointer to --tcp.
#include "sim/sim_serving.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <string>

#include "files/windows/system_error.h"
#include "sim/windows/socket_line.h"

namespace prncfg::host::sim_program {
namespace {

// Set by the console's control handler, which runs on a thread of its own.
std::atomic<bool> gStop{false};

BOOL WINAPI OnConsoleControl(DWORD /*event*/) {
  gStop = true;
  return TRUE;
}

std::string WinsockText(int error) { return SystemErrorText(static_cast<unsigned long>(error)); }

class Socket {
 public:
  explicit Socket(SOCKET socket = INVALID_SOCKET) : socket_(socket) {}
  ~Socket() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  SOCKET get() const { return socket_; }

 private:
  SOCKET socket_;
};

SOCKET Listen(const std::string& endpoint, std::string* uri) {
  std::string host, port;
  SplitEndpoint(endpoint, &host, &port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    Die("cannot resolve " + host + ": " + WinsockText(rc) + ".");
  }
  SOCKET listener = INVALID_SOCKET;
  std::string lastError;
  for (addrinfo* a = found; a != nullptr && listener == INVALID_SOCKET; a = a->ai_next) {
    listener = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (listener == INVALID_SOCKET) continue;
    // One server per port: no other program may bind it while this one listens.
    const BOOL one = TRUE;
    setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one),
               sizeof one);
    if (bind(listener, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0 ||
        listen(listener, SOMAXCONN) != 0) {
      lastError = WinsockText(WSAGetLastError());
      closesocket(listener);
      listener = INVALID_SOCKET;
    }
  }
  freeaddrinfo(found);
  if (listener == INVALID_SOCKET) {
    Die("cannot listen on " + host + ":" + port + ": " + lastError + ".");
  }
  sockaddr_storage bound{};
  int length = sizeof bound;
  getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
  char address[INET6_ADDRSTRLEN] = "";
  char service[16] = "";
  getnameinfo(reinterpret_cast<sockaddr*>(&bound), length, address, sizeof address, service,
              sizeof service, NI_NUMERICHOST | NI_NUMERICSERV);
  *uri = bound.ss_family == AF_INET6 ? "tcp:[" + std::string(address) + "]:" + service
                                     : "tcp:" + std::string(address) + ":" + service;
  return listener;
}

}  // namespace

int Serve(PersistentPrinter& printer, LineServer& server, const std::string& tcp, bool pty,
          const ServeLimits& limits) {
  if (pty) {
    UsageDie(
        "--pty is not available on Windows, which has no pseudo-terminals; serve TCP with "
        "--tcp and connect to tcp:127.0.0.1:PORT.");
  }
  WSADATA data;
  if (const int error = WSAStartup(MAKEWORD(2, 2), &data); error != 0) {
    Die("cannot start Windows Sockets: " + WinsockText(error) + ".");
  }
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  std::string uri;
  Socket listener(Listen(tcp, &uri));
  Announce(uri);
  // The listener is waited on in slices too, so that a stop is seen.
  SocketLine waiting(listener.get(), gStop);
  for (;;) {
    ServedLine::Ready ready;
    if (!waiting.Wait(true, false, true, ServedLine::Clock::now(), &ready)) {
      Die(waiting.Error("waiting for a connection") + ".");
    }
    if (ready.stopped) break;
    if (!ready.readable) continue;
    Socket client(accept(listener.get(), nullptr, nullptr));
    if (client.get() == INVALID_SOCKET) continue;
    const BOOL one = TRUE;
    setsockopt(client.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
               sizeof one);
    SocketLine line(client.get(), gStop);
    if (ServeClient(printer, server, line, limits)) break;
  }
  WSACleanup();
  return 0;
}

}  // namespace prncfg::host::sim_program
