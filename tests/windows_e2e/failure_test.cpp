// prncfg.exe's failures under Wine: a silent printer, one that refuses user
// setting mode, mistakes on the command line (exit 2, nothing sent), and the
// ports Windows cannot open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>

#include "wine_printer.h"

namespace prncfg::windows_e2e {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

class Faults : public ::testing::TestWithParam<Line> {
 protected:
  TempDir dir_;
};

// Reported after about the timeout: not sixteen times it, and not before it.
// Above it, Wine's start of prncfg.exe takes its (scaled) share.
TEST_P(Faults, SilentPrinterIsReportedAfterAboutTheTimeout) {
  WindowsPrinter printer(GetParam(), dir_, {"--silent"});
  constexpr int kTimeoutMs = 1000;
  const auto start = Clock::now();
  const RunResult result = printer.Run({"read", "1"}, kTimeoutMs);
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("The printer did not answer"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("(-64)"), std::string::npos) << result.err;
  EXPECT_GE(elapsed, std::chrono::milliseconds(kTimeoutMs) * 9 / 10);
  EXPECT_LT(elapsed, std::chrono::milliseconds(kTimeoutMs + test::ScaledMs(3 * kTimeoutMs)));
}

TEST_P(Faults, PrinterThatDoesNotAcknowledge) {
  WindowsPrinter printer(GetParam(), dir_, {"--no-ack"});
  RunResult result = printer.Run({"set", "1.1=1"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("did not acknowledge user setting mode"), std::string::npos)
      << result.err;
  EXPECT_EQ(result.out, "");
  result = printer.Run({"--json", "write", "2=00000001"});
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  const json doc = e2e::ParseJson(result.out);
  EXPECT_EQ(doc["error"]["kind"], "printer");
  EXPECT_EQ(doc["error"]["code"], -50);
  EXPECT_EQ(doc["exitStatus"], 1);
  EXPECT_FALSE(e2e::FileExists(printer.stateFile())) << "the printer saved a set command";
}

struct UsageCase {
  std::vector<std::string> args;  // "@" stands for the test's directory, as a Windows path
  const char* text;
};

const UsageCase kUsageCases[] = {
    {{"frobnicate"}, "'frobnicate' is not a command"},
    {{"--timeout", "0", "read"}, "--timeout"},
    {{"read", "256"}, "between 1 and 255"},
    {{"write", "5=0000000"}, "BITS must be 8 characters"},
    {{"set", "5.9=1"}, "bit must be between 1 and 8"},
    {{"settings", "set", "nosuch=on"}, "is not a setting"},
    {{"restore", "@\\no-such-file.json"}, "cannot be opened"},
    {{"backup", "@\\no-such-dir\\saved.json"}, "missing"},
    {{"backup", "@"}, "is a directory"},
};

TEST_P(Faults, BadArgumentsSendNothing) {
  WindowsPrinter printer(GetParam(), dir_);
  for (const auto& c : kUsageCases) {
    std::vector<std::string> args = {"--trace"};
    for (const auto& arg : c.args) {
      args.push_back(arg[0] == '@' ? WindowsPath(dir_.path()) + arg.substr(1) : arg);
    }
    SCOPED_TRACE(args.back());
    const RunResult result = printer.Run(args);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(result.err.rfind("prncfg: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.text), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("->"), std::string::npos) << "bytes were sent: " << result.err;
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(printer.SimLog(), "") << "prncfg-sim saw traffic";
  EXPECT_EQ(e2e::ReadFile(printer.stateFile()), "");
}

INSTANTIATE_TEST_SUITE_P(Lines, Faults, ::testing::Values(Line::kTcp, Line::kCom),
                         [](const auto& info) { return LineName(info.param); });

}  // namespace
}  // namespace prncfg::windows_e2e
