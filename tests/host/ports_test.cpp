// What every kind of port shares: a silent printer is reported after one
// timeout, not sixteen, over sim:, a pty and TCP.
#include <gtest/gtest.h>

#include <chrono>

#include "port_test_support.h"
#include "test_time.h"

namespace prncfg::host::port_test {
namespace {

// The silent printer, on every kind of line: the library's sixteen reads end
// after about one timeout, not sixteen.
void ExpectSilenceReportedAfterTheTimeout(Connection& connection, int timeoutMs) {
  WriteAll(connection, kReadSwitch1);
  const auto start = Clock::now();
  const Reply reply = CollectReply(connection);
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(reply.reads, 16);
  EXPECT_EQ(reply.last, PRNCFG_PORT_NO_DATA);
  EXPECT_TRUE(reply.bytes.empty());
  EXPECT_GE(elapsed, std::chrono::milliseconds(timeoutMs) * 9 / 10);
  EXPECT_LT(elapsed, std::chrono::milliseconds(timeoutMs + test::ScaledMs(2 * timeoutMs)));
}

TEST(SilentPrinter, ReportedAfterAboutTheTimeout) {
  constexpr int kTimeoutMs = 300;
  {
    SCOPED_TRACE("sim");
    auto connection = OpenConnection("sim:?silent", WithTimeout(kTimeoutMs));
    ExpectSilenceReportedAfterTheTimeout(*connection, kTimeoutMs);
  }
  SimOptions silent;
  silent.faults.silent = true;
  for (auto serve : {&ServedLine::Pty, &ServedLine::Tcp}) {
    auto line = serve(silent);
    SCOPED_TRACE(line->uri());
    auto connection = OpenConnection(line->uri(), WithTimeout(kTimeoutMs));
    ExpectSilenceReportedAfterTheTimeout(*connection, kTimeoutMs);
  }
}

}  // namespace
}  // namespace prncfg::host::port_test
