// Interrupts during a write: held until the library call returns, so the
// printer leaves user setting mode, then reported with exit status 130; a
// second interrupt stops at once with a warning. prncfg's stderr is a
// terminal, so that its progress bar shows when the write is under way.
#include <signal.h>

#include "e2e_fixture.h"

namespace prncfg::e2e {
namespace {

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
