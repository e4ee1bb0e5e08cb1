// What people see: the text tables, --quiet, --trace, the progress bar on a
// terminal, --help and --version.
#include <utility>

#include "e2e_fixture.h"

namespace prncfg::e2e {
namespace {

class TextOutput : public ::testing::Test {
 protected:
  RunResult Cli(const std::vector<std::string>& args) {
    std::vector<std::string> full = {"--port", "sim:" + dir_.File("state.json")};
    full.insert(full.end(), args.begin(), args.end());
    return RunProgram(kCli, full);
  }

  TempDir dir_;
};

TEST_F(TextOutput, ReadTableShowsBitsAndHex) {
  ASSERT_EQ(Cli({"write", "5=10000100", "6=01111111"}).status, 0);
  const RunResult result = Cli({"read", "5", "6", "1"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "switch  bits 8..1  hex\n"
            "     5  10000100   84\n"
            "     6  01111111   7f\n"
            "     1  00000000   00\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(TextOutput, SettingsShowTheirBits) {
  ASSERT_EQ(Cli({"set", "5.3=1"}).status, 0);
  const RunResult result = Cli({"settings", "get", "switch5Bit3", "switch5Bit1Inverted"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "switch5Bit3          on   switch 5 bit 3\n"
            "switch5Bit1Inverted  on   switch 5 bit 1, inverted\n");
}

TEST_F(TextOutput, WriteConfirmsAndQuietDoesNot) {
  RunResult result = Cli({"write", "2=22222221"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("     2  22222221"), std::string::npos) << result.out;

  result = Cli({"--quiet", "set", "2.2=1"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");

  const std::string saved = dir_.File("saved.json");
  ASSERT_EQ(Cli({"-q", "backup", saved}).status, 0);
  ASSERT_EQ(Cli({"-q", "set", "2.3=1"}).status, 0);
  result = Cli({"--quiet", "diff", saved});
  EXPECT_EQ(result.status, 3);  // quiet: the exit status alone answers
  EXPECT_EQ(result.out, "");

  result = Cli({"diff", saved});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out,
            "switch  printer   file      differing bits\n"
            "     2  00000111  00000011  3\n");
}

TEST_F(TextOutput, TraceDumpsEveryByteOnStderr) {
  const RunResult result = Cli({"--trace", "read", "3"});
  EXPECT_EQ(result.status, 0);
  // The reply to the switch-transmit request: 37 21, the digits of bits 8..1
  // ('0' is 30), then NUL.
  EXPECT_NE(result.err.find("<- 37 21 30 30 30 30 30 30 30 30 00"), std::string::npos)
      << result.err;
  // The request itself is a GS ( E command naming switch 3.
  EXPECT_NE(result.err.find("-> 1d 28 45"), std::string::npos) << result.err;
  EXPECT_NE(result.out.find("     3  00000000"), std::string::npos) << result.out;
}

// Runs the utility with a terminal of `columns` as its stderr, and returns
// its exit status and all it drew there.
std::pair<int, std::string> DrawnOnTerminal(const std::vector<std::string>& args,
                                            unsigned short columns = 0) {
  Terminal terminal(columns);
  ChildProcess child(Spawn{kCli, args, "", terminal.slave()});
  terminal.CloseSlave();
  const int status = child.Collect(30000);
  // The child has ended; what it drew waits in the terminal.
  return {status, terminal.Rest()};
}

// The progress bar is drawn only when stderr is a terminal.
TEST_F(TextOutput, ProgressBarOnlyOnATerminal) {
  for (const bool quiet : {false, true}) {
    std::vector<std::string> args = {"--port", "sim:", "read"};
    if (quiet) args.push_back("--quiet");
    const auto [status, drawn] = DrawnOnTerminal(args);
    EXPECT_EQ(status, 0);
    if (quiet) {
      EXPECT_EQ(drawn, "");
    } else {
      EXPECT_NE(drawn.find("Reading ["), std::string::npos) << drawn;
      EXPECT_NE(drawn.find("100%"), std::string::npos) << drawn;
      EXPECT_NE(drawn.find("\r\x1b[2K"), std::string::npos) << "the bar is not cleared";
    }
  }
  // A pipe is not a terminal: nothing but the table.
  const RunResult piped = Cli({"read"});
  EXPECT_EQ(piped.err, "");
}

// The bar fits the terminal it is drawn on and redraws in place: in a
// terminal of 30 columns (or 12) every drawing stays within one line, so
// nothing wraps into a stale line above.
TEST_F(TextOutput, ProgressBarFitsANarrowTerminal) {
  for (const unsigned short columns : {30, 12}) {
    SCOPED_TRACE(columns);
    const auto [status, drawn] =
        DrawnOnTerminal({"--port", "sim:", "write", "1=00000001"}, columns);
    EXPECT_EQ(status, 0);
    ASSERT_NE(drawn.find("Writing"), std::string::npos) << drawn;
    // Each drawing starts with \r; the erase sequence is not a drawing.
    size_t start = 0;
    while ((start = drawn.find('\r', start)) != std::string::npos) {
      size_t end = drawn.find('\r', start + 1);
      std::string piece = drawn.substr(start + 1, end == std::string::npos ? end : end - start - 1);
      start = start + 1;
      if (piece.rfind("\x1b[2K", 0) == 0) continue;
      EXPECT_LT(piece.size(), columns) << "'" << piece << "'";
      EXPECT_EQ(piece.find('\n'), std::string::npos) << "'" << piece << "'";
    }
  }
}

TEST(Help, HelpAndVersionExitZero) {
  RunResult result = RunProgram(kCli, {"--help"});
  EXPECT_EQ(result.status, 0);
  for (const char* word : {"read", "write", "set", "settings", "backup", "restore", "diff",
                           "--port", "--timeout", "--json", "--trace", "--quiet"}) {
    EXPECT_NE(result.out.find(word), std::string::npos) << word;
  }
  result = RunProgram(kCli, {"settings", "set", "--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("--skip-enter"), std::string::npos);
  // A command's help shows its own examples and the global options.
  result = RunProgram(kCli, {"read", "--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("prncfg --port serial:/dev/ttyUSB0 read 5 8"), std::string::npos);
  EXPECT_NE(result.out.find("--timeout"), std::string::npos);
  EXPECT_EQ(result.out.find("settings set"), std::string::npos) << result.out;
  result = RunProgram(kCli, {"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.rfind("prncfg ", 0), 0u) << result.out;
}

}  // namespace
}  // namespace prncfg::e2e
