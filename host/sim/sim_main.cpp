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
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "sim/decimal_option.h"
#include "sim/line_server.h"
#include "sim/persistent_printer.h"

namespace {

using prncfg::host::DecimalOption;
using prncfg::host::GarbleMode;
using prncfg::host::LineServer;
using prncfg::host::PersistentPrinter;
using prncfg::host::SimError;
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

// CLI11's message made a sentence that names the option: CLI11 starts an
// option's mistakes with "--name: ".
std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error) {
  const std::string message = error.what();
  const auto extras = app.remaining();
  if (!extras.empty()) {
    return (extras.front().rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") +
           extras.front() + ".";
  }
  if (message.find("excludes") != std::string::npos) {
    return "--pty and --tcp cannot be given together.";
  }
  const std::string name = message.substr(0, message.find(": "));
  if (name == message || name.rfind("--", 0) != 0) return "the command line is not understood.";
  if (message.find("missing") != std::string::npos) return name + " needs a value.";
  if (message.find("received") != std::string::npos) return name + " is given more than once.";
  const auto value = message.find("Value ");
  const std::string given =
      value == std::string::npos
          ? std::string()
          : " '" + message.substr(value + 6, message.find(' ', value + 6) - (value + 6)) + "'";
  const CLI::Option* option = app.get_option_no_throw(name);
  std::string wants = option != nullptr ? option->get_type_name() : std::string();
  // CLI11 appends its checks' own descriptions (":INT in [1 - 255]").
  for (const char* check : {":INT", ":{"}) wants = wants.substr(0, wants.find(check));
  return name + " does not take the value" + given +
         (wants.empty() ? std::string() : "; it wants " + wants) + ".";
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
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 4) != 0) {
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

int ServeTcp(PersistentPrinter& printer, LineServer& server, int listenFd, int stopFd) {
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
    const LineServer::End end = server.Serve(client.fd, stopFd);
    if (end == LineServer::End::kStopped) return 0;
    if (end == LineServer::End::kFailed) std::cerr << "prncfg-sim: " << server.Error() << "\n";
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
  for (;;) {
    const LineServer::End end = server.Serve(master.fd, stopFd);
    if (end == LineServer::End::kStopped) return 0;
    if (end == LineServer::End::kFailed) Die(server.Error() + ".");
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
  std::string garble;
  int chunk = 0;
  app.add_option("--tcp", tcp,
                 "Listen on [ADDR:]PORT (ADDR defaults to 127.0.0.1; port 0 picks a free one)")
      ->type_name("[ADDR:]PORT")
      ->capture_default_str();
  app.add_flag("--pty", pty, "Serve a pseudo-terminal instead of TCP")->excludes("--tcp");
  app.add_option("--switches", options.switches, "Number of memory switches kept (1 to 255)")
      ->transform(DecimalOption(1, 255))
      ->type_name("N (1 to 255)")
      ->capture_default_str();
  app.add_option("--state", options.stateFile,
                 "JSON state file: loaded at start, saved atomically after every set command")
      ->type_name("FILE");
  app.add_flag("--silent", options.faults.silent, "Fault: understand everything, answer nothing");
  app.add_flag("--no-ack", options.faults.noAck,
               "Fault: refuse the enter command (answer 37 22 00, stay in normal mode)");
  app.add_flag("--ignore-set", options.faults.ignoreSet,
               "Fault: acknowledge user setting mode but change no switch on a set command");
  app.add_option("--garble", garble,
                 "Fault: spoil switch replies (header: 37 3F ..., no-nul: no final NUL)")
      ->check(CLI::IsMember({"header", "no-nul"}))
      ->type_name("header|no-nul");
  app.add_option("--chunk", chunk, "Fault: deliver replies in pieces of at most N bytes")
      ->transform(DecimalOption(1, 65535))
      ->type_name("N (1 to 65535)");
  app.add_option("--chunk-gap-ms", options.faults.chunkGapMs, "Pause between two pieces of a reply")
      ->transform(DecimalOption(0, 60000))
      ->type_name("MS (0 to 60000)");
  app.add_option("--baud", options.faults.baud,
                 "Pace reply bytes like a serial line at this rate (10 bits a character)")
      ->transform(DecimalOption(50, 4000000))
      ->type_name("N (50 to 4000000)");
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

  options.faults.chunk = static_cast<size_t>(chunk);
  if (garble == "header") options.faults.garble = GarbleMode::kHeader;
  if (garble == "no-nul") options.faults.garble = GarbleMode::kNoNul;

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
    return ServeTcp(printer, server, listener.fd, stop.fd);
  } catch (const SimError& error) {
    Die(error.what());
  }
}
