// Interrupts during a write: held until the library call returns, so the
// printer leaves user setting mode, then reported with exit status 130; a
// second interrupt stops at once with a warning. prncfg's stderr is a
// terminal, so that its progress bar shows when the write is under way.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "e2e_fixture.h"

namespace prncfg::e2e {
namespace {

// A pseudo-terminal for prncfg's stderr; what prncfg writes collects here.
class Terminal {
 public:
  Terminal() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
  }
  ~Terminal() {
    if (slave_ >= 0) close(slave_);
    close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int slave() const { return slave_; }
  // Once the child holds it, the test's copy goes, so that the end of the
  // child shows as the end of the terminal.
  void CloseSlave() {
    close(slave_);
    slave_ = -1;
  }

  // Reads until `text` has been seen or timeout_ms has passed.
  bool WaitFor(const std::string& text, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (seen_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[1024];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  // Everything left, once the child has ended.
  const std::string& Rest() {
    WaitFor(std::string(1, '\0'), 200);  // a NUL never comes: reads to the end
    return seen_;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string seen_;
};

struct SignalCase {
  int signal;
  const char* name;
};
const SignalCase kSignals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};

// busy=3: the enter command is answered busy three times, 500 ms apart, so
// the write is under way for about 1.5 s once its bar shows.
TEST(Interrupt, DuringAWriteIsHeldUntilThePrinterLeftUserSettingMode) {
  for (const auto& c : kSignals) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string state = dir.File("state.json");
    Terminal terminal;
    ChildProcess child(
        Spawn{kCli, {"--port", "sim:" + state + "?busy=3", "set", "1.1=1"}, "", terminal.slave()});
    terminal.CloseSlave();
    ASSERT_TRUE(terminal.WaitFor("Writing [", 10000)) << terminal.Rest();
    kill(child.pid(), c.signal);
    EXPECT_EQ(child.Collect(30000), 130);
    const std::string shown = terminal.Rest();
    EXPECT_NE(shown.find("Interrupted after it wrote switch 1."), std::string::npos) << shown;
    EXPECT_NE(shown.find("not in user setting mode"), std::string::npos) << shown;
    // The bar is erased before the report.
    EXPECT_NE(shown.find("\r\x1b[2Kprncfg: Interrupted"), std::string::npos) << shown;
    EXPECT_EQ(StateSwitches(state).at(1), "00000001");
    EXPECT_EQ(child.out(), "");
  }
}

TEST(Interrupt, SecondInterruptStopsAtOnceWithAWarning) {
  TempDir dir;
  const std::string state = dir.File("state.json");
  Terminal terminal;
  // busy=5: the write would succeed after 2.5 s.
  ChildProcess child(
      Spawn{kCli, {"--port", "sim:" + state + "?busy=5", "set", "1.1=1"}, "", terminal.slave()});
  terminal.CloseSlave();
  ASSERT_TRUE(terminal.WaitFor("Writing [", 10000)) << terminal.Rest();
  kill(child.pid(), SIGINT);
  ASSERT_TRUE(terminal.WaitFor("interrupt again to stop at once", 10000)) << terminal.Rest();
  kill(child.pid(), SIGINT);
  EXPECT_EQ(child.Collect(30000), 130);
  const std::string shown = terminal.Rest();
  EXPECT_NE(shown.find("stopped at once"), std::string::npos) << shown;
  EXPECT_NE(shown.find("may still be in user setting mode"), std::string::npos) << shown;
  EXPECT_FALSE(FileExists(state)) << "the write ran to its end";
}

}  // namespace
}  // namespace prncfg::e2e
