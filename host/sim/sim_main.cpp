// prncfg-sim: the virtual printer served over TCP or a pseudo-terminal, one
// connection at a time, until SIGINT or SIGTERM.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <prncfg.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "sim/decimal_option.h"
#include "sim/line_server.h"
#include "sim/persistent_printer.h"
#include "sim/sim_option_table.h"
#include "usage/usage_fault.h"

namespace {

using prncfg::host::ApplySimOption;
using prncfg::host::DecimalOption;
using prncfg::host::kSimOptionRowCount;
using prncfg::host::kSimOptionRows;
using prncfg::host::LineServer;
using prncfg::host::PersistentPrinter;
using prncfg::host::ServeLimits;
using prncfg::host::SimError;
using prncfg::host::SimOptionRow;
using prncfg::host::SimOptions;

struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

[[noreturn]] void Die(const std::string& message) {
  std::cerr << "prncfg-sim: " << message << "\n";
  std::exit(1);
}

// Usage errors exit with 2, as prncfg's do.
[[noreturn]] void UsageDie(const std::string& message) {
  std::cerr << "prncfg-sim: " << message << " See prncfg-sim --help.\n";
  std::exit(2);
}

// A mistake on the command line made a sentence that names the option.
std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error) {
  using Kind = prncfg::host::UsageFault::Kind;
  const prncfg::host::UsageFault fault = prncfg::host::ReadUsageFault(app, error);
  switch (fault.kind) {
    case Kind::kUnknownOption:
      return "unknown option " + fault.word + ".";
    case Kind::kExtraArgument:
      return "unexpected argument " + fault.word + ".";
    case Kind::kExcludes:
      return std::min(fault.option, fault.other) + " and " + std::max(fault.option, fault.other) +
             " cannot be given together.";
    case Kind::kMissingValue:
      return fault.option + " needs a value.";
    case Kind::kRepeated:
      return fault.option + " is given more than once.";
    case Kind::kBadValue: {
      const CLI::Option* option = app.get_option_no_throw(fault.option);
      const std::string wants = option != nullptr ? prncfg::host::ValueName(*option) : "";
      return fault.option + " does not take the value" +
             (fault.value.empty() ? "" : " '" + fault.value + "'") +
             (wants.empty() ? "" : "; it wants " + wants) + ".";
    }
    default:
      return "the command line is not understood.";
  }
}

std::string ErrnoText() { return std::strerror(errno); }

// "[ADDR:]PORT" with ADDR an IPv4 address, a host name or a bracketed IPv6
// address; ADDR defaults to the loopback address.
void SplitEndpoint(const std::string& text, std::string* host, std::string* port) {
  *host = "127.0.0.1";
  *port = text;
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    *host = text.substr(0, colon);
    *port = text.substr(colon + 1);
    if (host->size() >= 2 && host->front() == '[' && host->back() == ']') {
      *host = host->substr(1, host->size() - 2);
    }
  }
  const auto number = prncfg::host::ParseDecimal(*port, 0, 65535);
  if (!number || host->empty()) {
    UsageDie("--tcp takes [ADDR:]PORT with PORT from 0 to 65535, not '" + text + "'.");
  }
  *port = std::to_string(*number);
}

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

void Announce(const std::string& uri) {
  std::cout << "listening " << uri << std::endl;  // one line, flushed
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
    printer.ResetLine();
    const LineServer::End end = server.Serve(client.fd, stopFd, limits);
    if (end == LineServer::End::kStopped) return 0;
    if (end == LineServer::End::kFailed || end == LineServer::End::kDropped) {
      std::cerr << "prncfg-sim: " << server.Error() << ".\n";
    }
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

int main(int argc, char** argv) {
  CLI::App app{
      "prncfg-sim: a virtual thermal receipt printer with memory switches, served over TCP or a "
      "pseudo-terminal for testing hosts without a printer.",
      "prncfg-sim"};
  std::string tcp = "127.0.0.1:9100";
  bool pty = false;
  bool verbose = false;
  SimOptions options;
  ServeLimits limits;
  limits.idleTimeoutMs = 10000;
  app.add_option("--tcp", tcp,
                 "Listen on [ADDR:]PORT (ADDR defaults to 127.0.0.1; port 0 picks a free one)")
      ->type_name("[ADDR:]PORT")
      ->capture_default_str();
  app.add_flag("--pty", pty, "Serve a pseudo-terminal instead of TCP")->excludes("--tcp");
  app.add_option("--state", options.stateFile,
                 "JSON state file: loaded at start, saved atomically after every set command")
      ->type_name("FILE");
  // The printer's options come from the table the sim: port reads as well;
  // their values are checked by it after parsing, so that a message names
  // the value given and says what the option takes, in the same words.
  std::vector<std::pair<const SimOptionRow*, CLI::Option*>> given;
  std::vector<std::string> values(kSimOptionRowCount);
  for (size_t i = 0; i < kSimOptionRowCount; ++i) {
    const SimOptionRow& row = kSimOptionRows[i];
    std::string names = std::string("--") + row.flag;
    if (std::strcmp(row.flag, row.query) != 0) names += std::string(",--") + row.query;
    std::string help = row.help;
    help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
    CLI::Option* option = nullptr;
    if (row.value == nullptr) {
      option = app.add_flag(names)->description(help);
    } else {
      const std::string bounds = row.words != nullptr ? std::string()
                                                      : " (" + std::to_string(row.low) + " to " +
                                                            std::to_string(row.high) + ")";
      option = app.add_option(names, values[i], help)->type_name(row.value + bounds);
    }
    given.emplace_back(&row, option);
  }
  app.add_option("--idle-timeout", limits.idleTimeoutMs,
                 "Drop a TCP client that sends nothing and is sent nothing for MS milliseconds, "
                 "so that the next one is served (0: never)")
      ->transform(DecimalOption(0, 3600000))
      ->type_name("MS (0 to 3600000)")
      ->capture_default_str();
  app.add_flag("--verbose,-v", verbose, "Print each command understood on stderr");
  // The tool's own version, then that of the public header it was built with.
  app.set_version_flag("--version", std::string("prncfg-sim ") + PRNCFG_TOOL_VERSION +
                                        " (libprncfg header " + PRNCFG_VERSION_STRING + ")");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);  // --help
    UsageDie(UsageMessage(app, error));
  }

  if (limits.idleTimeoutMs < 0 || limits.idleTimeoutMs > 3600000) {
    UsageDie("--idle-timeout takes a number from 0 to 3600000, not '" +
             std::to_string(limits.idleTimeoutMs) + "'.");
  }
  for (size_t i = 0; i < given.size(); ++i) {
    const auto& [row, option] = given[i];
    if (option->count() == 0) continue;
    const std::string why = ApplySimOption(*row, values[i], row->value != nullptr, options);
    if (!why.empty()) UsageDie(std::string("--") + row->flag + " " + why + ".");
  }

  // SIGINT and SIGTERM arrive through a descriptor, so that the wait for the
  // line and the wait for a signal are one poll.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  Fd stop(::signalfd(-1, &stopSignals, SFD_CLOEXEC));
  if (stop.fd < 0) Die("cannot watch for signals: " + ErrnoText() + ".");

  try {
    PersistentPrinter printer(options);
    auto print = [](const std::string& entry) { std::cerr << "prncfg-sim: " << entry << "\n"; };
    LineServer server(printer, verbose ? LineServer::Sink(print) : LineServer::Sink(), print);
    if (pty) return ServePty(server, stop.fd);
    std::string uri;
    Fd listener(Listen(tcp, &uri));
    Announce(uri);
    return ServeTcp(printer, server, listener.fd, stop.fd, limits);
  } catch (const SimError& error) {
    Die(error.what());
  }
}
