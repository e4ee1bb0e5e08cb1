// prncfg-sim's POSIX side: a TCP listener or a pseudo-terminal, waited on
// with poll, and SIGINT or SIGTERM through a signalfd, so that the wait for
// the line and the wait for a signal are one poll.
#include "sim/sim_serving.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "sim/linux/fd_line.h"

namespace prncfg::host::sim_program {
namespace {

struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

std::string ErrnoText() { return std::strerror(errno); }

int Listen(const std::string& endpoint, std::string* uri) {
  std::string host, port;
  SplitEndpoint(endpoint, &host, &port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    Die("cannot resolve " + host + ": " + ::gai_strerror(rc) + ".");
  }
  int fd = -1;
  std::string lastError;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      lastError = ErrnoText();
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) Die("cannot listen on " + host + ":" + port + ": " + lastError + ".");

  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  char address[INET6_ADDRSTRLEN] = "";
  int boundPort = 0;
  if (bound.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&bound);
    ::inet_ntop(AF_INET6, &in6->sin6_addr, address, sizeof address);
    boundPort = ntohs(in6->sin6_port);
    *uri = "tcp:[" + std::string(address) + "]:" + std::to_string(boundPort);
  } else {
    const auto* in4 = reinterpret_cast<const sockaddr_in*>(&bound);
    ::inet_ntop(AF_INET, &in4->sin_addr, address, sizeof address);
    boundPort = ntohs(in4->sin_port);
    *uri = "tcp:" + std::string(address) + ":" + std::to_string(boundPort);
  }
  return fd;
}

// A fleet connects many clients at once: they wait in the listen queue (sized
// SOMAXCONN) and are served one after another, each until it closes, goes idle
// or leaves too many replies unread.
int ServeTcp(PersistentPrinter& printer, LineServer& server, int listenFd, int stopFd,
             const ServeLimits& limits) {
  for (;;) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Die("waiting for a connection: " + ErrnoText() + ".");
    }
    if (fds[1].revents & POLLIN) return 0;
    if (!(fds[0].revents & POLLIN)) continue;
    Fd client(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC));
    if (client.fd < 0) continue;
    const int one = 1;
    ::setsockopt(client.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    FdLine line(client.fd, stopFd);
    if (ServeClient(printer, server, line, limits)) return 0;
  }
}

int ServePty(LineServer& server, int stopFd) {
  Fd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (master.fd < 0 || ::grantpt(master.fd) != 0 || ::unlockpt(master.fd) != 0) {
    Die("cannot make a pseudo-terminal: " + ErrnoText() + ".");
  }
  char name[128];
  if (::ptsname_r(master.fd, name, sizeof name) != 0) {
    Die("cannot name the pseudo-terminal: " + ErrnoText() + ".");
  }
  // Holding the terminal side open keeps the line up between clients, and
  // raw mode passes every byte unchanged in both directions.
  Fd slave(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  termios mode{};
  if (slave.fd < 0 || ::tcgetattr(slave.fd, &mode) != 0) {
    Die("cannot open " + std::string(name) + ": " + ErrnoText() + ".");
  }
  ::cfmakeraw(&mode);
  ::tcsetattr(slave.fd, TCSANOW, &mode);
  Announce("serial:" + std::string(name));
  // The line stays; a peer that leaves its replies unread loses them.
  for (;;) {
    const LineServer::End end = server.Serve(master.fd, stopFd);
    if (end == LineServer::End::kStopped) return 0;
    if (end == LineServer::End::kFailed) Die(server.Error() + ".");
    if (end == LineServer::End::kDropped) {
      std::cerr << "prncfg-sim: " << server.Error() << "; its replies were thrown away.\n";
    }
  }
}

}  // namespace

int Serve(PersistentPrinter& printer, LineServer& server, const std::string& tcp, bool pty,
          const ServeLimits& limits) {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  Fd stop(::signalfd(-1, &stopSignals, SFD_CLOEXEC));
  if (stop.fd < 0) Die("cannot watch for signals: " + ErrnoText() + ".");
  if (pty) return ServePty(server, stop.fd);
  std::string uri;
  Fd listener(Listen(tcp, &uri));
  Announce(uri);
  return ServeTcp(printer, server, listener.fd, stop.fd, limits);
}

}  // namespace prncfg::host::sim_program
