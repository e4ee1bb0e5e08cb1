// The prncfg-sim binary as a user runs it: started by the test, its
// "listening URI" line read from stdout, talked to over TCP and over its pty,
// and always stopped (SIGTERM, then SIGKILL if it lingers) by the fixture.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "ports/connection.h"
#include "printer_bytes.h"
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
