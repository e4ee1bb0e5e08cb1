// Every command against a virtual printer on each transport: the built-in
// sim: port with a state file, prncfg-sim over TCP on 127.0.0.1, and
// prncfg-sim's pseudo-terminal opened as a serial port and as a USB printer
// node.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "e2e_fixture.h"

namespace prncfg::e2e {
namespace {

using nlohmann::json;

class RoundTrip : public ::testing::TestWithParam<Transport> {
 protected:
  TempDir dir_;
  PrinterUnderTest printer_{GetParam(), dir_};

  // Bits 8..1 of each switch read, through read --json.
  std::map<int, std::string> ReadBits(const std::vector<std::string>& switches) {
    std::vector<std::string> args = {"read"};
    args.insert(args.end(), switches.begin(), switches.end());
    int status = -1;
    const json doc = printer_.CliJson(args, &status);
    EXPECT_EQ(status, 0) << doc.dump();
    std::map<int, std::string> bits;
    if (!doc.contains("switches")) return bits;
    for (const auto& entry : doc["switches"]) {
      bits[entry["number"].get<int>()] = entry["bits"].get<std::string>();
    }
    return bits;
  }

  void Ok(const std::vector<std::string>& args) {
    const RunResult result = printer_.Cli(args);
    EXPECT_EQ(result.status, 0) << "stdout: " << result.out << "\nstderr: " << result.err;
  }
};

TEST_P(RoundTrip, ReadsAFreshPrinterAsAllZero) {
  const json doc = printer_.CliJson({"read"});
  ASSERT_TRUE(doc["switches"].is_array());
  ASSERT_EQ(doc["switches"].size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(doc["switches"][i]["number"], i + 1);
    EXPECT_EQ(doc["switches"][i]["bits"], "00000000");
    EXPECT_EQ(doc["switches"][i]["hex"], "00");
  }
}

TEST_P(RoundTrip, WriteAndSetChangeOnlyTheBitsGiven) {
  Ok({"write", "1=10000001", "3=11110000"});
  // 2 leaves a bit as it is: only bit 4 of switch 3 changes.
  Ok({"write", "3=22221222"});
  Ok({"set", "5.3=1", "8.1=1", "3.8=0"});
  EXPECT_EQ(
      ReadBits({"1", "3", "5", "8", "2"}),
      (std::map<int, std::string>{
          {1, "10000001"}, {2, "00000000"}, {3, "01111000"}, {5, "00000100"}, {8, "00000001"}}));
  // Every change went through the printer, which saved it.
  const auto saved = StateSwitches(printer_.state_file());
  EXPECT_EQ(saved.at(3), "01111000");
  EXPECT_EQ(saved.at(8), "00000001");
}

TEST_P(RoundTrip, SettingsAreTheirSwitchBits) {
  Ok({"set", "8.1=1", "8.6=1"});
  const json got = printer_.CliJson({"settings", "get", "switch8Bit1", "switch8Bit1Inverted",
                                     "switch8Bit6Inverted", "switch5Bit3"});
  EXPECT_EQ(got["settings"], (json{{"switch8Bit1", true},
                                   {"switch8Bit1Inverted", false},
                                   {"switch8Bit6Inverted", false},
                                   {"switch5Bit3", false}}));

  Ok({"settings", "set", "switch5Bit3=on", "switch1Bit5=on", "switch8Bit6Inverted=on",
      "switch8Bit1=off"});
  EXPECT_EQ(ReadBits({"1", "5", "8"}),
            (std::map<int, std::string>{{1, "00010000"}, {5, "00000100"}, {8, "00000000"}}));

  const json all = printer_.CliJson({"settings", "get"});
  ASSERT_EQ(all["settings"].size(), 16u);
  EXPECT_EQ(all["settings"]["switch1Bit5"], true);
  EXPECT_EQ(all["settings"]["switch8Bit6Inverted"], true);
  EXPECT_EQ(all["settings"]["switch8Bit8Inverted"], true);  // bit 8 of switch 8 is 0
  EXPECT_EQ(all["settings"]["switch6Bit1"], false);
}

TEST_P(RoundTrip, BackupDiffRestore) {
  Ok({"write", "2=00110011", "7=10000000"});
  const std::string saved = dir_.File("saved.json");
  Ok({"backup", saved});
  const json file = ParseJson(ReadFile(saved));
  EXPECT_EQ(file["format"], "prncfg-switches");
  EXPECT_EQ(file["version"], 1);
  ASSERT_EQ(file["switches"].size(), 8u);
  EXPECT_EQ(file["switches"][1], (json{{"number", 2}, {"bits", "00110011"}}));

  int status = -1;
  json diff = printer_.CliJson({"diff", saved}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(diff["same"], true);
  EXPECT_EQ(diff["compared"], 8);

  const std::string before_set = dir_.File("before-set.json");
  Ok({"set", "2.8=1", "7.8=0", "7.1=1", "--backup", before_set});
  const json previous = ParseJson(ReadFile(before_set));
  EXPECT_EQ(previous["switches"],
            (json{{{"number", 2}, {"bits", "00110011"}}, {{"number", 7}, {"bits", "10000000"}}}));

  diff = printer_.CliJson({"diff", saved}, &status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(diff["same"], false);
  EXPECT_EQ(
      diff["differences"],
      (json{{{"number", 2}, {"printer", "10110011"}, {"file", "00110011"}, {"bits", {8}}},
            {{"number", 7}, {"printer", "00000001"}, {"file", "10000000"}, {"bits", {1, 8}}}}));

  const std::string before_restore = dir_.File("before-restore.json");
  const json restored = printer_.CliJson({"restore", saved, "--backup", before_restore}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(restored["file"], saved);
  EXPECT_EQ(restored["backup"], before_restore);
  ASSERT_EQ(restored["written"].size(), 8u);
  EXPECT_EQ(restored["written"][1], (json{{"number", 2}, {"bits", "00110011"}}));
  diff = printer_.CliJson({"diff", saved}, &status);
  EXPECT_EQ(status, 0) << diff.dump();
  // The restore saved what it was about to overwrite, so it can be undone.
  Ok({"restore", before_restore});
  EXPECT_EQ(ReadBits({"2", "7"}), (std::map<int, std::string>{{2, "10110011"}, {7, "00000001"}}));
}

TEST_P(RoundTrip, BackupOfChosenSwitches) {
  Ok({"write", "4=01010101"});
  const std::string saved = dir_.File("four.json");
  const json doc = printer_.CliJson({"backup", saved, "6", "4"});
  EXPECT_EQ(doc["switches"],
            (json{{{"number", 6}, {"bits", "00000000"}, {"value", 0}, {"hex", "00"}},
                  {{"number", 4}, {"bits", "01010101"}, {"value", 85}, {"hex", "55"}}}));
  EXPECT_EQ(ParseJson(ReadFile(saved))["switches"].size(), 2u);
}

// Waits until the printer's log (prncfg-sim --verbose) has `lines` lines.
std::vector<std::string> LogLines(const std::string& file, size_t lines) {
  std::vector<std::string> result;
  const auto deadline = std::chrono::steady_clock::now() + test::Scaled(std::chrono::seconds(2));
  for (;;) {
    result.clear();
    std::istringstream text(ReadFile(file));
    for (std::string line; std::getline(text, line);) result.push_back(line);
    if (result.size() >= lines || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return result;
}

// --skip-exit leaves the printer in user setting mode and --skip-enter writes
// without entering it again; the printer's own log shows which mode commands
// arrived.
TEST(SkipModeCommands, ReachThePrinter) {
  TempDir dir;
  PrinterUnderTest printer(Transport::kTcp, dir, {"--verbose"});
  EXPECT_EQ(printer.Cli({"settings", "set", "--skip-exit", "switch1Bit1=on"}).status, 0);
  EXPECT_EQ(printer.Cli({"settings", "set", "switch1Bit5=on", "--skip-enter"}).status, 0);
  const RunResult read = printer.Cli({"read", "1"});
  EXPECT_NE(read.out.find("     1  00010001"), std::string::npos) << read.out;
  const std::vector<std::string> expected = {
      "prncfg-sim: prepare", "prncfg-sim: enter",  "prncfg-sim: set 1",  // --skip-exit
      "prncfg-sim: prepare", "prncfg-sim: set 1",  "prncfg-sim: exit",   // --skip-enter
      "prncfg-sim: prepare", "prncfg-sim: read 1",                       // its read-back
      "prncfg-sim: prepare", "prncfg-sim: read 1"};
  EXPECT_EQ(LogLines(dir.File("sim-stderr.txt"), expected.size()), expected);
}

// write, set and restore send all their switches in one set command, and
// set asks the printer for nothing first; with --backup the switches are read
// before they are written. Each write reads its switches back afterwards.
TEST(PrinterLog, OneSetCommandPerWrite) {
  TempDir dir;
  PrinterUnderTest printer(Transport::kTcp, dir, {"--verbose"});
  const std::string saved = dir.File("saved.json");
  EXPECT_EQ(printer.Cli({"write", "1=00000001", "5=22222122"}).status, 0);
  EXPECT_EQ(printer.Cli({"set", "7.8=1", "2.1=1", "7.1=1"}).status, 0);
  EXPECT_EQ(printer.Cli({"set", "3.3=1", "--backup", saved}).status, 0);
  WriteFile(saved, R"({"format": "prncfg-switches", "version": 1, "switches": [
      {"number": 4, "bits": "00000001"}, {"number": 6, "bits": "00000010"}]})");
  EXPECT_EQ(printer.Cli({"restore", saved}).status, 0);
  const std::vector<std::string> expected = {
      "prncfg-sim: prepare", "prncfg-sim: enter",  "prncfg-sim: set 1,5", "prncfg-sim: exit",
      "prncfg-sim: prepare", "prncfg-sim: read 1", "prncfg-sim: read 5",  //
      "prncfg-sim: prepare", "prncfg-sim: enter",  "prncfg-sim: set 7,2", "prncfg-sim: exit",
      "prncfg-sim: prepare", "prncfg-sim: read 7", "prncfg-sim: read 2",  //
      "prncfg-sim: prepare", "prncfg-sim: read 3",                        // --backup
      "prncfg-sim: prepare", "prncfg-sim: enter",  "prncfg-sim: set 3",   "prncfg-sim: exit",
      "prncfg-sim: prepare", "prncfg-sim: read 3",  //
      "prncfg-sim: prepare", "prncfg-sim: enter",  "prncfg-sim: set 4,6", "prncfg-sim: exit",
      "prncfg-sim: prepare", "prncfg-sim: read 4", "prncfg-sim: read 6"};
  EXPECT_EQ(LogLines(dir.File("sim-stderr.txt"), expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Transports, RoundTrip,
                         ::testing::Values(Transport::kInProcess, Transport::kTcp, Transport::kPty,
                                           Transport::kUsbNode),
                         [](const auto& info) { return TransportName(info.param); });

}  // namespace
}  // namespace prncfg::e2e
