// The prncfg-sim binary as a user runs it: started by the test, its
// "listening URI" line read from stdout, talked to over TCP and over its pty,
// and always stopped (SIGTERM, then SIGKILL if it lingers) by the fixture.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "ports/connection.h"
#include "printer_bytes.h"
#include "sim/sim_option_table.h"
#include "test_time.h"

#ifndef PRNCFG_SIM_BINARY
#error "PRNCFG_SIM_BINARY must name the prncfg-sim executable"
#endif

namespace prncfg::host {
namespace {

using namespace prncfg::test;  // the printer's bytes: kEnter, ReadRequest, SwitchReply, ...
using Clock = std::chrono::steady_clock;

class SimProcess : public ::testing::Test {
 protected:
  void TearDown() override { Stop(); }

  // Starts prncfg-sim with `args` and returns the first line of its stdout
  // (empty if none came within five seconds).
  std::string Start(std::vector<std::string> args) {
    int out[2];
    if (::pipe(out) != 0) return "";
    args.insert(args.begin(), PRNCFG_SIM_BINARY);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    stdout_ = out[0];
    std::string line;
    const auto until = Clock::now() + test::Scaled(std::chrono::seconds(5));
    while (Clock::now() < until) {
      pollfd entry{stdout_, POLLIN, 0};
      if (::poll(&entry, 1, 100) <= 0) continue;
      char c;
      if (::read(stdout_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }

  // Sends `signal` and returns the exit status, or -1 if it had to be killed.
  int Stop(int signal = SIGTERM) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    int result = -1;
    const auto until = Clock::now() + test::Scaled(std::chrono::seconds(5));
    while (true) {
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      if (Clock::now() > until) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    if (stdout_ >= 0) ::close(stdout_);
    stdout_ = -1;
    return result;
  }

  // Sends `request` and collects the reply up to its NUL.
  static Bytes Exchange(Connection& connection, const Bytes& request) {
    uint32_t written = 0;
    EXPECT_EQ(connection.Write(request.data(), static_cast<uint32_t>(request.size()), &written),
              PRNCFG_PORT_OK);
    Bytes reply;
    uint8_t block[128];
    for (int i = 0; i < 16; ++i) {
      uint32_t received = 0;
      if (connection.Read(block, sizeof block, &received) != PRNCFG_PORT_OK) break;
      reply.insert(reply.end(), block, block + received);
      if (received > 0 && block[received - 1] == 0) break;
    }
    return reply;
  }

  static std::string Uri(const std::string& line) {
    return line.substr(std::string("listening ").size());
  }

  pid_t pid_ = -1;
  int stdout_ = -1;
};

// True when `line` is `prefix` followed by a decimal number.
bool IsPrefixAndNumber(const std::string& line, const std::string& prefix) {
  if (line.compare(0, prefix.size(), prefix) != 0 || line.size() == prefix.size()) return false;
  return line.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// The same with a TCP port the system chose: never 0, no leading zero.
bool IsPrefixAndPort(const std::string& line, const std::string& prefix) {
  return IsPrefixAndNumber(line, prefix) && line[prefix.size()] != '0';
}

ConnectionOptions Timeout(int ms = test::ScaledMs(2000)) {
  ConnectionOptions options;
  options.timeoutMs = ms;
  return options;
}

TEST_F(SimProcess, ServesTcpOneClientAfterAnotherAndKeepsState) {
  char dir[] = "/tmp/prncfg-sim-state-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string state = std::string(dir) + "/state.json";
  const std::string line = Start({"--tcp", "0", "--switches", "10", "--state", state});
  ASSERT_TRUE(IsPrefixAndPort(line, "listening tcp:127.0.0.1:")) << line;
  {
    auto connection = OpenConnection(Uri(line), Timeout());
    EXPECT_EQ(Exchange(*connection, kEnter), kAck);
    const Bytes set = {0x1D, 0x28, 0x45, 0x0A, 0x00, 0x03, 10, '1',
                       '0',  '0',  '0',  '0',  '0',  '0',  '1'};
    uint32_t written = 0;
    ASSERT_EQ(connection->Write(set.data(), static_cast<uint32_t>(set.size()), &written),
              PRNCFG_PORT_OK);
    ASSERT_EQ(connection->Write(kExit.data(), static_cast<uint32_t>(kExit.size()), &written),
              PRNCFG_PORT_OK);
  }
  {
    auto connection = OpenConnection(Uri(line), Timeout());
    EXPECT_EQ(Exchange(*connection, ReadRequest(10)), SwitchReply("10000001"));
  }
  EXPECT_EQ(Stop(), 0);
  std::ifstream in(state);
  const nlohmann::json saved = nlohmann::json::parse(in);
  EXPECT_EQ(saved["switches"].size(), 10u);
  EXPECT_EQ(saved["switches"]["10"], "10000001");
  std::filesystem::remove_all(dir);
}

TEST_F(SimProcess, OneConnectionAtATime) {
  const std::string line = Start({"--tcp", "0"});
  ASSERT_TRUE(IsPrefixAndPort(line, "listening tcp:127.0.0.1:")) << line;
  auto first = OpenConnection(Uri(line), Timeout(300));
  EXPECT_EQ(Exchange(*first, kEnter), kAck);
  // A second client waits while the first is served...
  auto second = OpenConnection(Uri(line), Timeout(300));
  EXPECT_EQ(Exchange(*second, ReadRequest(1)), Bytes{});
  first.reset();
  // ...and is answered once the first has gone.
  uint8_t block[128];
  Bytes reply;
  const auto until = Clock::now() + test::Scaled(std::chrono::seconds(5));
  while (reply.size() < 11 && Clock::now() < until) {
    uint32_t received = 0;
    if (second->Read(block, sizeof block, &received) == PRNCFG_PORT_IO_ERROR) break;
    reply.insert(reply.end(), block, block + received);
  }
  EXPECT_EQ(reply, SwitchReply("00000000"));
  EXPECT_EQ(Stop(SIGINT), 0);
}

TEST_F(SimProcess, ServesARawPtyPacedAtTheBaudRate) {
  const std::string line = Start({"--pty", "--baud", "2400"});
  ASSERT_TRUE(IsPrefixAndNumber(line, "listening serial:/dev/pts/")) << line;
  auto connection = OpenConnection(Uri(line) + "?baud=2400", Timeout());
  const auto start = Clock::now();
  EXPECT_EQ(Exchange(*connection, ReadRequest(1)), SwitchReply("00000000"));
  // Eleven characters at 2400 baud are 45.8 ms on the line.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(45));
  EXPECT_EQ(Exchange(*connection, kEnter), kAck);
  EXPECT_EQ(Stop(), 0);
}

TEST_F(SimProcess, FaultOptionsShowOnTheLine) {
  const std::string line = Start({"--tcp", "127.0.0.1:0", "--garble", "no-nul", "--no-ack"});
  ASSERT_TRUE(IsPrefixAndPort(line, "listening tcp:127.0.0.1:")) << line;
  auto connection = OpenConnection(Uri(line), Timeout(300));
  EXPECT_EQ(Exchange(*connection, kEnter), kRefusal);
  Bytes garbled = SwitchReply("00000000");
  garbled.pop_back();  // no NUL
  EXPECT_EQ(Exchange(*connection, ReadRequest(1)), garbled);
}

// A raw client socket connected to "tcp:127.0.0.1:PORT"; -1 when it fails.
// Blocking unless told otherwise; a send that cannot finish gives up after
// five seconds instead of hanging the test.
int ConnectRaw(const std::string& uri, bool blocking = true) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(std::stoi(uri.substr(uri.rfind(':') + 1))));
  const timeval patience{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
      errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The resident memory of process `pid` in kB (VmRSS), or -1.
long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// A client that connects and sends nothing is dropped after --idle-timeout,
// and the client waiting behind it is served.
TEST_F(SimProcess, AnIdleClientIsDroppedAndTheNextServed) {
  const std::string line = Start({"--tcp", "0", "--idle-timeout", "500"});
  ASSERT_TRUE(IsPrefixAndPort(line, "listening tcp:127.0.0.1:")) << line;
  const int idle = ConnectRaw(Uri(line));
  ASSERT_GE(idle, 0);
  ASSERT_TRUE(Exchange(*OpenConnection(Uri(line), Timeout(100)), kEnter).empty())
      << "the idle client was not being served";
  auto next = OpenConnection(Uri(line), Timeout(test::ScaledMs(5000)));
  EXPECT_EQ(Exchange(*next, kEnter), kAck);
  char byte;
  EXPECT_EQ(::read(idle, &byte, 1), 0) << "the idle client was not disconnected";
  ::close(idle);
}

// While one client is served, a fleet's worth of others can connect at once
// and wait their turn in the listen queue.
TEST_F(SimProcess, TheListenQueueHoldsAFleet) {
  const std::string line = Start({"--tcp", "0"});
  ASSERT_TRUE(IsPrefixAndPort(line, "listening tcp:127.0.0.1:")) << line;
  auto served = OpenConnection(Uri(line), Timeout(2000));
  ASSERT_EQ(Exchange(*served, kEnter), kAck);
  constexpr int kFleet = 64;
  std::vector<pollfd> waiting;
  for (int i = 0; i < kFleet; ++i) {
    const int fd = ConnectRaw(Uri(line), false);
    ASSERT_GE(fd, 0);
    waiting.push_back({fd, POLLOUT, 0});
  }
  // A connection the listen queue has no room for stays unanswered (its SYN
  // is dropped and retried a second later); one it holds completes at once.
  int connected = 0;
  const auto until = Clock::now() + std::chrono::milliseconds(test::ScaledMs(800));
  while (connected < kFleet && Clock::now() < until) {
    ::poll(waiting.data(), waiting.size(), 50);
    connected = 0;
    for (pollfd& entry : waiting) {
      int error = -1;
      socklen_t size = sizeof error;
      if ((entry.revents & POLLOUT) &&
          ::getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
        ++connected;
      }
    }
  }
  EXPECT_EQ(connected, kFleet);
  for (const pollfd& entry : waiting) ::close(entry.fd);
}

// A client that sends request after request and never reads a reply: the
// server keeps a bounded amount of its replies, then drops it, and its memory
// stays bounded all along; the next client is served.
TEST_F(SimProcess, UnreadRepliesAreBoundedAndTheClientDropped) {
  // Under AddressSanitizer freed blocks wait in a quarantine (256 MB) before
  // they are reused, and would count as the server's memory; a small one
  // keeps the measure about what the server holds. Other builds ignore it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan != nullptr ? asan : "") + ":quarantine_size_mb=1";
  ::setenv("ASAN_OPTIONS", options.c_str(), 1);
  const std::string line = Start({"--tcp", "0"});
  if (asan != nullptr) {
    ::setenv("ASAN_OPTIONS", asan, 1);
  } else {
    ::unsetenv("ASAN_OPTIONS");
  }
  ASSERT_TRUE(IsPrefixAndPort(line, "listening tcp:127.0.0.1:")) << line;
  const long before = ResidentKb(pid_);
  ASSERT_GT(before, 0);
  const int flood = ConnectRaw(Uri(line));
  ASSERT_GE(flood, 0);
  Bytes requests;
  for (int i = 0; i < 8192; ++i) {
    const Bytes one = ReadRequest(1);
    requests.insert(requests.end(), one.begin(), one.end());
  }
  // 64 MB of requests would ask for about 100 MB of replies.
  long most = before;
  bool dropped = false;
  for (size_t sent = 0; sent < (64u << 20) && !dropped; sent += requests.size()) {
    dropped = ::send(flood, requests.data(), requests.size(), MSG_NOSIGNAL) !=
              static_cast<ssize_t>(requests.size());
    most = std::max(most, ResidentKb(pid_));
  }
  ::close(flood);
  EXPECT_TRUE(dropped) << "the server took every request";
  EXPECT_LT(most - before, 16 * 1024)
      << "the server grew from " << before << " kB to " << most << " kB";
  auto next = OpenConnection(Uri(line), Timeout(test::ScaledMs(5000)));
  EXPECT_EQ(Exchange(*next, kEnter), kAck);
}

// A line has no busy answer: prncfg-sim --busy N leaves what a client sends
// unread for N busy pauses (500 ms each), then answers it.
TEST_F(SimProcess, BusyHoldsTheClientsBytesForTheBusyPauses) {
  const std::string line = Start({"--tcp", "0", "--busy", "2"});
  ASSERT_TRUE(IsPrefixAndPort(line, "listening tcp:127.0.0.1:")) << line;
  const int client = ConnectRaw(Uri(line));
  ASSERT_GE(client, 0);
  ASSERT_EQ(::send(client, kEnter.data(), kEnter.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(kEnter.size()));
  pollfd entry{client, POLLIN, 0};
  EXPECT_EQ(::poll(&entry, 1, 500), 0) << "answered while busy";
  EXPECT_EQ(::poll(&entry, 1, test::ScaledMs(5000)), 1) << "never answered";
  uint8_t reply[8];
  const ssize_t n = ::read(client, reply, sizeof reply);
  EXPECT_EQ(Bytes(reply, reply + std::max<ssize_t>(n, 0)), kAck);
  ::close(client);
}

// --busy-after-enter N answers the enter command at once and then leaves
// what the client sends unread for N busy pauses.
TEST_F(SimProcess, BusyAfterEnterHoldsTheBytesAfterTheAcknowledgement) {
  // Four pauses (2 s), so that a client slow to ask again still finds the
  // printer busy for the half second it listens.
  const std::string line = Start({"--tcp", "0", "--busy-after-enter", "4"});
  ASSERT_TRUE(IsPrefixAndPort(line, "listening tcp:127.0.0.1:")) << line;
  const int client = ConnectRaw(Uri(line));
  ASSERT_GE(client, 0);
  auto exchange = [client](const Bytes& request, int quietMs) {
    EXPECT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    pollfd entry{client, POLLIN, 0};
    if (quietMs > 0) {
      EXPECT_EQ(::poll(&entry, 1, quietMs), 0) << "answered while busy";
    }
    EXPECT_EQ(::poll(&entry, 1, test::ScaledMs(5000)), 1) << "never answered";
    uint8_t reply[16];
    const ssize_t n = ::read(client, reply, sizeof reply);
    return Bytes(reply, reply + std::max<ssize_t>(n, 0));
  };
  EXPECT_EQ(exchange(kEnter, 0), kAck);
  EXPECT_EQ(exchange(ReadRequest(1), 500), SwitchReply("00000000"));
  ::close(client);
}

// Everything `command` prints on stdout.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One table makes both forms of the printer's options: every row is taken by
// the sim: port and by prncfg-sim, in both spellings where a row has two, and
// prncfg-sim's help and the docs show every row as the table words it.
TEST_F(SimProcess, EveryOptionOfTheTableWorksInBothFormsAndIsDocumented) {
  const std::string help = Output(std::string(PRNCFG_SIM_BINARY) + " --help");
  for (size_t i = 0; i < kSimOptionRowCount; ++i) {
    const SimOptionRow& row = kSimOptionRows[i];
    SCOPED_TRACE(row.flag);
    // A text option (the model) takes the virtual printer's own model.
    const std::string value =
        row.value == nullptr       ? ""
        : row.storeText != nullptr ? "virtual"
        : row.words != nullptr ? std::string(row.words).substr(0, std::string(row.words).find('|'))
                               : std::to_string(row.low);
    for (const std::string name : {row.query, row.flag}) {
      const std::string uri = "sim:?" + name + (value.empty() ? "" : "=" + value);
      EXPECT_NO_THROW(OpenConnection(uri, {})) << uri;
      std::vector<std::string> args = {"--tcp", "0", "--" + name};
      if (!value.empty()) args.push_back(value);
      EXPECT_TRUE(IsPrefixAndPort(Start(args), "listening tcp:127.0.0.1:")) << "--" << name;
      Stop();
    }
    EXPECT_NE(help.find("--" + std::string(row.flag)), std::string::npos) << help;
  }
  const std::string guide = FileText(PRNCFG_DOCS_DIR "/virtual-printer.md");
  const std::string cli = FileText(PRNCFG_DOCS_DIR "/cli.md");
  for (const bool flags : {true, false}) {
    std::istringstream rows(SimOptionsMarkdown(flags));
    std::string line;
    while (std::getline(rows, line)) {
      EXPECT_NE(guide.find(line + "\n"), std::string::npos)
          << "docs/virtual-printer.md lacks the row\n"
          << line;
      if (!flags) {
        EXPECT_NE(cli.find(line + "\n"), std::string::npos) << "docs/cli.md lacks the row\n"
                                                            << line;
      }
    }
  }
}

TEST_F(SimProcess, BadOptionsAreRefused) {
  const std::vector<std::string> cases[] = {
      {"--switches", "0"}, {"--pty", "--tcp", "0"},  {"--garble", "all"},
      {"--tcp", "99999"},  {"--state", "/dev/null"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    EXPECT_EQ(Start(args), "");
    int status = 0;
    ASSERT_EQ(::waitpid(pid_, &status, 0), pid_);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    pid_ = -1;
    ::close(stdout_);
    stdout_ = -1;
  }
}

}  // namespace
}  // namespace prncfg::host
