// Results that say what happened: writes read back and compared, a write of
// nothing sends nothing, a failed read shows what it read, one rule for
// repeated arguments, and settings names as people type them.
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "e2e_fixture.h"

namespace prncfg::e2e {
namespace {

using nlohmann::json;

class Results : public ::testing::Test {
 protected:
  // prncfg against the in-process printer with the test's state file.
  RunResult Cli(const std::vector<std::string>& args, const std::string& query = "") {
    std::vector<std::string> full = {"--port", "sim:" + state_ + query, "--timeout", "300"};
    full.insert(full.end(), args.begin(), args.end());
    return RunProgram(kCli, full);
  }

  TempDir dir_;
  std::string state_ = dir_.File("state.json");
};

// A printer that ignores the set command, two ways: one without the switch
// and one that was never put into user setting mode.
TEST_F(Results, WriteThatDidNotTakeIsAFailure) {
  RunResult result = Cli({"write", "9=00000001"});
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("did not take the write"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Switch 9 gave no answer"), std::string::npos) << result.err;

  result = Cli({"--json", "settings", "set", "switch8Bit2=on", "--skip-enter"});
  EXPECT_EQ(result.status, 1);
  const json doc = ParseJson(result.out);
  EXPECT_EQ(doc["ok"], false);
  EXPECT_EQ(doc["error"]["kind"], "printer");
  EXPECT_EQ(doc["error"]["notWritten"],
            json::parse(R"([{"name": "switch8Bit2", "written": true, "holds": false}])"));
  const auto saved = StateSwitches(state_);
  EXPECT_TRUE(saved.count(8) == 0 || saved.at(8) == "00000000") << saved.at(8);
  EXPECT_EQ(saved.count(9), 0u);
}

// A read-back whose reply cannot be read is not a printer without the
// switch: the write was sent, and what the printer holds is unknown.
TEST_F(Results, AnUnreadableReadBackSaysTheStateIsUnknown) {
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"set", "5.3=1"}, std::vector<std::string>{"write", "5=00000100"},
        std::vector<std::string>{"settings", "set", "switch5Bit3=on"}}) {
    SCOPED_TRACE(command[0]);
    RunResult result = Cli(command, "?garble=header");
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("was sent, but the printer's reply to the read-back could not be "
                              "read, so what it holds now is unknown"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("gave no answer"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("may not have"), std::string::npos) << result.err;
    std::vector<std::string> json = {"--json"};
    json.insert(json.end(), command.begin(), command.end());
    result = Cli(json, "?garble=header");
    EXPECT_EQ(result.status, 1);
    const nlohmann::json doc = ParseJson(result.out);
    EXPECT_EQ(doc["error"]["kind"], "readback") << result.out;
    EXPECT_EQ(doc["exitStatus"], 1);
  }
  // The write did take: the state file holds it.
  EXPECT_EQ(StateSwitches(state_).at(5), "00000100");
}

TEST_F(Results, VerifiedWritesSucceedAndNoVerifySkipsTheReadBack) {
  ASSERT_EQ(Cli({"write", "5=10000001"}).status, 0);
  RunResult result = Cli({"--trace", "set", "5.3=1"});
  EXPECT_EQ(result.status, 0) << result.err;
  // The read-back is a switch-transmit request for switch 5 after the set.
  const size_t set = result.err.find("-> 1d 28 45 0a 00 03 05");
  ASSERT_NE(set, std::string::npos) << result.err;
  EXPECT_NE(result.err.find("-> 1d 28 45 02 00 04 05", set), std::string::npos) << result.err;

  result = Cli({"--trace", "set", "5.4=1", "--no-verify"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err.find("-> 1d 28 45 02 00 04 05"), std::string::npos) << result.err;
  result = Cli({"--trace", "settings", "set", "switch5Bit3=off", "--skip-exit"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err.find("-> 1d 28 45 02 00 04"), std::string::npos)
      << "a printer left in user setting mode is read back: " << result.err;
  EXPECT_EQ(StateSwitches(state_).at(5), "10001001");
}

TEST_F(Results, WriteOfKeepBitsOnlySendsNothing) {
  for (const bool json : {false, true}) {
    std::vector<std::string> args = {"--trace", "write", "5=22222222", "6=22222222"};
    if (json) args.insert(args.begin(), "--json");
    const RunResult result = Cli(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "") << "bytes were sent";
    if (json) {
      EXPECT_EQ(ParseJson(result.out)["written"], json::array());
    } else {
      EXPECT_NE(result.out.find("Nothing to write"), std::string::npos) << result.out;
    }
  }
  EXPECT_FALSE(FileExists(state_));
}

TEST_F(Results, FailedReadShowsTheSwitchesItRead) {
  ASSERT_EQ(Cli({"write", "7=01000000"}).status, 0);
  RunResult result = Cli({"read", "7", "8", "9", "10"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "switch  bits 8..1  hex\n"
            "     7  01000000   40\n"
            "     8  00000000   00\n");
  EXPECT_NE(result.err.find("not for switch 9"), std::string::npos) << result.err;

  result = Cli({"--json", "read", "7", "8", "9", "10"});
  const json doc = ParseJson(result.out);
  EXPECT_EQ(doc["ok"], false);
  ASSERT_EQ(doc["switches"].size(), 2u) << doc.dump();
  EXPECT_EQ(doc["switches"][0]["bits"], "01000000");
  EXPECT_EQ(doc["switches"][1]["number"], 8);
  EXPECT_EQ(doc["error"]["code"], -64);
}

TEST_F(Results, ReadFailureNeverMentionsUserSettingMode) {
  const RunResult result = Cli({"read", "1"}, "?busy=6");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("(-50)"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("user setting mode"), std::string::npos) << result.err;
}

// Identical repeats are done once; contradictory ones are refused before
// anything is sent.
TEST_F(Results, RepeatsAreDoneOnce) {
  RunResult result = Cli({"read", "5", "5", "6", "5"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "switch  bits 8..1  hex\n"
            "     5  00000000   00\n"
            "     6  00000000   00\n");
  result = Cli({"settings", "get", "switch5Bit3", "switch5Bit3"});
  EXPECT_EQ(result.out, "switch5Bit3          off  switch 5 bit 3\n");

  struct Repeat {
    std::vector<std::string> args;
    const char* written;  // in the confirmation
  };
  const Repeat repeats[] = {
      {{"set", "5.3=1", "5.3=1"}, "     5  22222122\n"},
      {{"write", "6=00000011", "6=00000011"}, "     6  00000011\n"},
      {{"settings", "set", "switch8Bit2=on", "switch8Bit2=on"}, "switch8Bit2"},
  };
  for (const auto& repeat : repeats) {
    SCOPED_TRACE(repeat.args[0]);
    result = Cli(repeat.args);
    EXPECT_EQ(result.status, 0) << result.err;
    const size_t first = result.out.find(repeat.written);
    EXPECT_NE(first, std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(repeat.written, first + 1), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Wrote 1 s"), std::string::npos) << result.out;
  }
  EXPECT_EQ(StateSwitches(state_).at(5), "00000100");
  EXPECT_EQ(StateSwitches(state_).at(8), "00000010");
}

TEST_F(Results, SettingNamesIgnoreCaseAndNearMissesGetASuggestion) {
  RunResult result = Cli({"settings", "set", "SWITCH5BIT3=on"});
  EXPECT_EQ(result.status, 0) << result.err;
  result = Cli({"--json", "settings", "get", "switch5bit3"});
  EXPECT_EQ(ParseJson(result.out)["settings"], json::parse(R"({"switch5Bit3": true})"));

  result = Cli({"settings", "get", "switch5bit33"});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("did you mean switch5Bit3?"), std::string::npos) << result.err;
  result = Cli({"settings", "set", "nothing=on"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err.find("did you mean"), std::string::npos) << result.err;
}

// The order of the command reference's table: by switch, then by bit.
TEST_F(Results, SettingsGetListsSwitchAndBitOrder) {
  const RunResult result = Cli({"settings", "get"});
  ASSERT_EQ(result.status, 0);
  std::vector<std::pair<int, int>> places;
  std::istringstream lines(result.out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find("switch ", 20);
    ASSERT_NE(at, std::string::npos) << line;
    int number = 0;
    int bit = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + at, "switch %d bit %d", &number, &bit), 2) << line;
    places.emplace_back(number, bit);
  }
  EXPECT_EQ(places.size(), 16u);
  EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << result.out;
  EXPECT_EQ(result.out.rfind("switch1Bit1 ", 0), 0u) << result.out;
}

}  // namespace
}  // namespace prncfg::e2e
