// The files prncfg reads and writes: standard input and output as "-", what
// it accepts in a backup file, and output that cannot be written.
#include <unistd.h>

#include "e2e_fixture.h"
#include "sim/sim_option_table.h"

namespace prncfg::e2e {
namespace {

using nlohmann::json;

class Files : public ::testing::Test {
 protected:
  // prncfg through the shell, for redirections: `script` runs with $P set to
  // prncfg and $S to the state file's sim: port.
  RunResult Shell(const std::string& script) {
    return RunProgram("/bin/sh", {"-c", "P=\"$0\"; S=\"$1\"; " + script, kCli, "sim:" + state_});
  }
  RunResult Cli(const std::vector<std::string>& args) {
    std::vector<std::string> full = {"--port", "sim:" + state_};
    full.insert(full.end(), args.begin(), args.end());
    return RunProgram(kCli, full);
  }

  TempDir dir_;
  std::string state_ = dir_.File("state.json");
};

TEST_F(Files, DashIsStandardOutputForBackupAndStandardInputForRestoreAndDiff) {
  ASSERT_EQ(Cli({"write", "5=10100101"}).status, 0);
  RunResult result = Cli({"backup", "-", "5"});
  EXPECT_EQ(result.status, 0) << result.err;
  const json saved = ParseJson(result.out);
  EXPECT_EQ(saved["switches"], json::parse(R"([{"number": 5, "bits": "10100101"}])"));
  EXPECT_NE(result.err.find("Saved 1 switch to standard output"), std::string::npos) << result.err;
  EXPECT_FALSE(FileExists("-"));

  const std::string copy = dir_.File("copy.json");
  WriteFile(copy, result.out);
  ASSERT_EQ(Cli({"write", "5=00000000"}).status, 0);
  result = Shell("\"$P\" --port \"$S\" diff - < '" + copy + "'");
  EXPECT_EQ(result.status, 3) << result.err;
  EXPECT_NE(result.out.find("     5  00000000  10100101"), std::string::npos) << result.out;
  result = Shell("\"$P\" --port \"$S\" restore - < '" + copy + "'");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(StateSwitches(state_).at(5), "10100101");

  // One document on stdout: the backup and --json cannot both have it.
  result = Cli({"--json", "backup", "-"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(ParseJson(result.out)["error"]["kind"], "usage");
}

TEST_F(Files, VersionWrittenAsOnePointZeroIsVersionOne) {
  const std::string file = dir_.File("saved.json");
  WriteFile(
      file,
      R"({"format": "prncfg-switches", "version": 1.0, "switches": [{"number": 2, "bits": "00000011"}]})");
  const RunResult result = Cli({"restore", file});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(StateSwitches(state_).at(2), "00000011");
}

// A result nobody can receive is a failure, whether the disk is full or
// stdout is closed, in text and in JSON.
// A backup says when, where and by what it was made, and every reader
// takes those keys; messages count entries from 1, in backups and profiles.
TEST_F(Files, BackupsCarryTheirOriginAndMessagesCountEntriesFromOne) {
  const std::string saved = dir_.File("saved.json");
  ASSERT_EQ(Cli({"backup", saved, "5"}).status, 0);
  const nlohmann::json doc = ParseJson(ReadFile(saved));
  EXPECT_EQ(doc["port"], "sim:" + state_);
  EXPECT_EQ(doc["prncfgVersion"], PRNCFG_PROJECT_VERSION);
  const std::string created = doc["created"].is_string() ? doc["created"].get<std::string>() : "";
  // UTC, ISO 8601 to the second: 2026-12-25T10:00:00Z.
  ASSERT_EQ(created.size(), 20u) << created;
  EXPECT_EQ(created[4], '-');
  EXPECT_EQ(created[10], 'T');
  EXPECT_EQ(created[19], 'Z');
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"restore", saved}, std::vector<std::string>{"diff", saved},
        std::vector<std::string>{"apply", saved, "--check"}}) {
    SCOPED_TRACE(command[0]);
    const RunResult result = Cli(command);
    EXPECT_EQ(result.status, 0) << result.err;
  }
  const std::string bad = dir_.File("bad.json");
  for (const std::pair<std::string, std::string>& file :
       {std::pair<std::string, std::string>{"prncfg-switches", "0000000x"},
        std::pair<std::string, std::string>{"prncfg-profile", "2222222x"}}) {
    SCOPED_TRACE(file.first);
    WriteFile(bad, R"({"format": ")" + file.first +
                       R"(", "version": 1, "switches": [{"number": 1, "bits": "00000000"}, )"
                       R"({"number": 2, "bits": ")" +
                       file.second + "\"}]}");
    const RunResult result = Cli({"apply", bad, "--check"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("switches[2].bits"), std::string::npos) << result.err;
  }
}

TEST_F(Files, OutputThatCannotBeWrittenIsAFailure) {
  for (const std::string redirect : {"> /dev/full", ">&-"}) {
    for (const std::string json : {"", "--json"}) {
      SCOPED_TRACE(redirect + " " + json);
      const RunResult result = Shell("\"$P\" --port \"$S\" " + json + " read 5 " + redirect);
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.err.find("prncfg: Cannot write the output on stdout"), std::string::npos)
          << result.err;
    }
  }
  // The table never lands in a file opened after stdout was found closed.
  const RunResult result = Shell("\"$P\" --port \"$S\" write 1=00000001 >&-");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(StateSwitches(state_).at(1), "00000001") << ReadFile(state_);
}

// Both programs' help texts are made from the one table of the printer's
// options: prncfg's --port names every sim: option, prncfg-sim's lists every
// flag with its help.
TEST(SimUsage, BothHelpTextsShowEveryOptionOfTheTable) {
  const RunResult cli = RunProgram(kCli, {"--help"}, 10000);
  const RunResult sim = RunProgram(kSim, {"--help"}, 10000);
  ASSERT_EQ(cli.status, 0);
  ASSERT_EQ(sim.status, 0);
  for (size_t i = 0; i < host::kSimOptionRowCount; ++i) {
    const host::SimOptionRow& row = host::kSimOptionRows[i];
    SCOPED_TRACE(row.query);
    const std::string form =
        std::string(row.query) + (row.value != nullptr ? "=" + std::string(row.value) : "");
    EXPECT_NE(cli.out.find(form), std::string::npos) << cli.out;
    EXPECT_NE(sim.out.find("--" + std::string(row.flag)), std::string::npos) << sim.out;
    // CLI11 may wrap a long help; its first words are on the option's line.
    const std::string words = std::string(row.help).substr(1, 30);
    EXPECT_NE(sim.out.find(words), std::string::npos) << sim.out;
  }
}

TEST(SimUsage, ErrorsNameTheProgramAndExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* text;
  };
  const Case cases[] = {
      {{"--bogus"}, "prncfg-sim: unknown option --bogus."},
      {{"--switches", "0"}, "prncfg-sim: --switches takes a number from 1 to 255, not '0'."},
      {{"--garble", "foo"}, "prncfg-sim: --garble takes header or no-nul, not 'foo'."},
      {{"--busy", "-1"}, "prncfg-sim: --busy takes a number from 0 to 1000000, not '-1'."},
      {{"--idle-timeout", "x"}, "prncfg-sim: --idle-timeout does not take the value 'x'"},
      {{"--switches"}, "prncfg-sim: --switches needs a value."},
      {{"--pty", "--tcp", "0"}, "prncfg-sim: --pty and --tcp cannot be given together."},
      {{"--tcp", "99999"}, "prncfg-sim: --tcp takes [ADDR:]PORT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const RunResult result = RunProgram(kSim, c.args, 10000);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.rfind(c.text, 0), 0u) << result.err;
  }
  const RunResult help = RunProgram(kSim, {"--help"}, 10000);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: prncfg-sim "), std::string::npos) << help.out;
}

}  // namespace
}  // namespace prncfg::e2e
