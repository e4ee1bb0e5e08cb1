// Lines that misbehave under prncfg: a peer that goes away in the middle of a
// command, and one that keeps sending without ever finishing a reply. Both
// must end the command soon, with a message that says what happened, and
// without spinning while they wait.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "e2e_fixture.h"

namespace prncfg::e2e {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct HangUpCase {
  const char* name;
  std::vector<std::string> simArgs;
  const char* scheme;  // how prncfg opens what prncfg-sim announced
};

// prncfg-sim answers nothing, so prncfg is left waiting for a reply; then the
// server is killed. The exchange must end at once with the closed-connection
// failure, long before --timeout, and the wait must not cost CPU time.
TEST(PeerGone, EndsTheExchangeAtOnceWithoutSpinning) {
  const HangUpCase cases[] = {
      {"pty as a serial port", {"--pty", "--silent"}, "serial:"},
      {"pty as a USB node", {"--pty", "--silent"}, "usblp:"},
      {"tcp", {"--tcp", "127.0.0.1:0", "--silent"}, "tcp:"},
  };
  const int timeoutMs = test::ScaledMs(8000);
  for (const HangUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SimServer sim(c.simArgs, dir.File("sim.err"));
    std::string port = sim.uri();
    port = c.scheme + port.substr(port.find(':') + 1);
    const auto start = Clock::now();
    ChildProcess cli(
        Spawn{kCli, {"--port", port, "--timeout", std::to_string(timeoutMs), "read", "1"}, "", -1});
    // Long enough for the request to be sent and the wait for its reply to
    // have begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(test::ScaledMs(600)));
    ::kill(sim.process().pid(), SIGKILL);
    sim.process().Stop();
    const int status = cli.Collect(30000);
    const double wall = SecondsSince(start);
    EXPECT_EQ(status, 1) << cli.err();
    EXPECT_NE(cli.err().find("connection closed"), std::string::npos) << cli.err();
    EXPECT_LT(wall, timeoutMs / 2000.0) << "the hang-up was not noticed before --timeout";
    ASSERT_GE(cli.cpu_seconds(), 0);
    EXPECT_LT(cli.cpu_seconds(), wall / 4)
        << "prncfg spun while waiting (" << cli.cpu_seconds() << " s of CPU in " << wall << " s)";
  }
}

// A serial line (a pty at 1200 baud, whose quiet gap is 12.5 ms) whose far
// side sends a byte that never ends a reply every 4 ms, well inside every
// quiet gap even on a loaded machine, and drops what it is sent.
class TricklingPeer {
 public:
  TricklingPeer() {
    char name[128];
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
      throw std::runtime_error("cannot make a pty");
    }
    uri_ = std::string("serial:") + name + "?baud=1200";
    thread_ = std::thread([this] { Serve(); });
  }
  ~TricklingPeer() {
    stop_ = true;
    thread_.join();
    ::close(slave_);
    ::close(master_);
  }
  const std::string& uri() const { return uri_; }

 private:
  void Serve() {
    const uint8_t byte = 0x37;
    char scrap[256];
    while (!stop_ && ::write(master_, &byte, 1) == 1) {
      pollfd entry{master_, POLLIN, 0};
      if (::poll(&entry, 1, 4) > 0 && ::read(master_, scrap, sizeof scrap) < 0) break;
    }
  }

  int master_ = -1;
  int slave_ = -1;  // held, so that the line stays up between the utility's opens
  std::string uri_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// One deadline per exchange (twice --timeout) holds however the bytes are
// spaced; before it a trickle kept the utility reading for about sixteen
// timeouts (each read collecting for one).
TEST(TricklingPeer, FailsAtTheExchangeDeadlineSayingTheReplyNeverEnded) {
  const int timeoutMs = 500;
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "text");
    TricklingPeer peer;
    std::vector<std::string> args = {"--port", peer.uri(), "--timeout", std::to_string(timeoutMs),
                                     "read",   "1"};
    if (json) args.insert(args.begin(), "--json");
    const auto start = Clock::now();
    const RunResult result = RunProgram(kCli, args, 30000);
    const double wall = SecondsSince(start);
    ASSERT_EQ(result.status, 1) << result.out << result.err;
    const std::string message =
        json ? ParseJson(result.out)["error"]["message"].get<std::string>() : result.err;
    EXPECT_NE(message.find("kept sending without finishing a reply"), std::string::npos) << message;
    EXPECT_LT(wall, (2 * timeoutMs + test::ScaledMs(3 * timeoutMs)) / 1000.0)
        << "the exchange outlived its deadline";
  }
}

}  // namespace
}  // namespace prncfg::e2e
