// prncfg apply through the real binary, on the built-in printer and on
// prncfg-sim over TCP: only the differing bits are written, a second run and
// --check send no set command, --backup, the read-back of a printer that
// ignores the set command, and the text people see.
#include <sstream>
#include <thread>

#include "e2e_fixture.h"

namespace prncfg::e2e {
namespace {

using nlohmann::json;

// Bits 5.3 and 8.8 differ from the printer below and 1.5 through an option;
// 8.1 (an inverted option) and switch 2 already hold what is wanted.
constexpr const char* kProfile = R"({
  "format": "prncfg-profile",
  "version": 1,
  "switches": [
    {"number": 5, "bits": "22222122"},
    {"number": 2, "bits": "22222220"},
    {"number": 8, "bits": "02222222"}
  ],
  "settings": {"switch8Bit1Inverted": "on", "switch1Bit5": "off"}
})";

constexpr const char* kPrinterBefore[] = {"write", "5=10000001", "8=11110000", "1=00010001"};

json Switch(int number, const char* before, const char* after, std::vector<int> bits) {
  return {{"number", number},
          {"before", before},
          {"after", after},
          {"changed", !bits.empty()},
          {"bits", bits}};
}

class Apply : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    WriteFile(profile_, kProfile);
    const RunResult result = printer_.Cli(
        std::vector<std::string>(std::begin(kPrinterBefore), std::end(kPrinterBefore)));
    ASSERT_EQ(result.status, 0) << result.err;
    // prncfg-sim has saved the write once it has answered a later read.
    ASSERT_EQ(printer_.Cli({"read", "1"}).status, 0);
  }

  json ApplyJson(const std::vector<std::string>& extra, int expected_status = 0) {
    std::vector<std::string> args = {"apply", profile_};
    args.insert(args.end(), extra.begin(), extra.end());
    int status = -1;
    json doc = printer_.CliJson(args, &status);
    EXPECT_EQ(status, expected_status) << doc.dump();
    return doc;
  }

  TempDir dir_;
  PrinterUnderTest printer_{GetParam(), dir_};
  std::string profile_ = dir_.File("profile.json");
};

TEST_P(Apply, ChangesTheDifferingBitsOnceThenNothing) {
  json doc = ApplyJson({});
  EXPECT_EQ(doc["changed"], true);
  EXPECT_EQ(doc["check"], false);
  EXPECT_EQ(doc["switches"],
            json::array(
                {Switch(5, "10000001", "10000101", {3}), Switch(2, "00000000", "00000000", {}),
                 Switch(8, "11110000", "01110000", {8}), Switch(1, "00010001", "00000001", {5})}));
  // Every bit not wanted is as it was, on the printer itself.
  const auto state = StateSwitches(printer_.state_file());
  EXPECT_EQ(state.at(5), "10000101");
  EXPECT_EQ(state.at(8), "01110000");
  EXPECT_EQ(state.at(1), "00000001");
  EXPECT_EQ(state.at(3), "00000000");

  doc = ApplyJson({});
  EXPECT_EQ(doc["changed"], false);
  EXPECT_EQ(
      doc["switches"],
      json::array({Switch(5, "10000101", "10000101", {}), Switch(2, "00000000", "00000000", {}),
                   Switch(8, "01110000", "01110000", {}), Switch(1, "00000001", "00000001", {})}));
}

// One switch of several changing is a change, with --check and without.
TEST_P(Apply, OneChangedSwitchIsAChange) {
  WriteFile(profile_, R"({"format": "prncfg-profile", "version": 1, "switches": [
      {"number": 2, "bits": "00000000"}, {"number": 5, "bits": "22222122"}]})");
  for (const bool check : {true, false}) {
    SCOPED_TRACE(check ? "--check" : "apply");
    const json doc =
        ApplyJson(check ? std::vector<std::string>{"--check"} : std::vector<std::string>{});
    EXPECT_EQ(doc["changed"], true) << doc.dump();
    EXPECT_EQ(doc["switches"][0]["changed"], false);
    EXPECT_EQ(doc["switches"][1]["changed"], true);
  }
  EXPECT_EQ(ApplyJson({})["changed"], false);
}

// --exit-code answers a drift check by the status, as diff does; without it
// the status stays 0.
TEST_P(Apply, ExitCodeSaysWhetherThePrinterDiffered) {
  ApplyJson({"--check"}, 0);
  ApplyJson({"--check", "--exit-code"}, 3);
  EXPECT_EQ(ApplyJson({"--exit-code"}, 3)["changed"], true);
  ApplyJson({"--check", "--exit-code"}, 0);
  ApplyJson({"--exit-code"}, 0);
}

TEST_P(Apply, CheckReportsWhatWouldChangeAndLeavesThePrinter) {
  const std::string before = ReadFile(printer_.state_file());
  const std::string backup = dir_.File("backup.json");
  const json doc = ApplyJson({"--check", "--backup", backup});
  EXPECT_EQ(doc["check"], true);
  EXPECT_EQ(doc["changed"], true);
  EXPECT_EQ(doc["switches"][0], Switch(5, "10000001", "10000101", {3}));
  EXPECT_EQ(doc["backup"], nullptr);
  EXPECT_FALSE(FileExists(backup));
  EXPECT_EQ(ReadFile(printer_.state_file()), before);
}

// The backup holds every touched switch as it was before the change, and is
// itself a profile that wants every bit it holds: applying it undoes the
// change. A run that changes nothing writes no backup.
TEST_P(Apply, BackupIsWrittenBeforeAChangeAndIsAProfile) {
  const std::string backup = dir_.File("backup.json");
  json doc = ApplyJson({"--backup", backup});
  EXPECT_EQ(doc["backup"], backup);
  const json saved = ParseJson(ReadFile(backup));
  EXPECT_EQ(saved["format"], "prncfg-switches");
  EXPECT_EQ(saved["switches"], json::parse(R"([{"number": 5, "bits": "10000001"},
      {"number": 2, "bits": "00000000"}, {"number": 8, "bits": "11110000"},
      {"number": 1, "bits": "00010001"}])"));

  const std::string unused = dir_.File("unused.json");
  doc = ApplyJson({"--backup", unused});
  EXPECT_EQ(doc["changed"], false);
  EXPECT_EQ(doc["backup"], nullptr);
  EXPECT_FALSE(FileExists(unused));

  doc = printer_.CliJson({"apply", backup});
  EXPECT_EQ(doc["changed"], true);
  const auto state = StateSwitches(printer_.state_file());
  EXPECT_EQ(state.at(5), "10000001");
  EXPECT_EQ(state.at(8), "11110000");
  EXPECT_EQ(state.at(1), "00010001");
}

INSTANTIATE_TEST_SUITE_P(Transports, Apply,
                         ::testing::Values(Transport::kInProcess, Transport::kTcp),
                         [](const auto& info) { return TransportName(info.param); });

// The lines prncfg-sim --verbose has logged, once `last` has arrived.
std::vector<std::string> LogUntil(const std::string& file, const std::string& last) {
  std::vector<std::string> lines;
  for (int attempt = 0; attempt < 400; ++attempt) {
    lines.clear();
    std::istringstream text(ReadFile(file));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    if (!lines.empty() && lines.back() == last) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return lines;
}

// The bytes of each write in a --trace dump, as hex without spaces.
std::vector<std::string> SentChunks(const std::string& trace) {
  std::vector<std::string> chunks;
  std::istringstream text(trace);
  bool sending = false;
  for (std::string line; std::getline(text, line);) {
    if (line.rfind("->", 0) == 0) {
      chunks.emplace_back();
      sending = true;
    } else if (line.rfind("<-", 0) == 0) {
      sending = false;
      continue;
    } else if (line.rfind("  ", 0) != 0 || !sending) {
      continue;
    }
    for (char c : line.substr(2)) {
      if (c != ' ') chunks.back() += c;
    }
  }
  return chunks;
}

// The printer's own log: a changing run reads, writes only the differing
// switches in one set command and reads them back; the second run and
// --check only read. The set command carries every unchanged bit as 2.
TEST(ApplyTraffic, OnlyAChangingRunSendsASetCommand) {
  TempDir dir;
  PrinterUnderTest printer(Transport::kTcp, dir, {"--verbose"});
  WriteFile(dir.File("profile.json"), kProfile);
  ASSERT_EQ(printer.Cli({"write", "5=10000001", "8=11110000", "1=00010001"}).status, 0);
  const std::string log = dir.File("sim-stderr.txt");

  const RunResult first = printer.Cli({"--trace", "apply", dir.File("profile.json")});
  ASSERT_EQ(first.status, 0) << first.err;
  // GS ( E, 28 bytes, function 3, then switch 5 bit 3 = 1, switch 8 bit 8 =
  // 0 and switch 1 bit 5 = 0, each other digit '2'.
  const std::string set =
      "1d28451c0003"
      "05"
      "3232323232313232"
      "08"
      "3032323232323232"
      "01"
      "3232323032323232";
  const auto chunks = SentChunks(first.err);
  EXPECT_EQ(std::count(chunks.begin(), chunks.end(), set), 1) << first.err;

  ASSERT_EQ(printer.Cli({"apply", dir.File("profile.json")}).status, 0);
  ASSERT_EQ(printer.Cli({"apply", "--check", dir.File("profile.json")}).status, 0);
  ASSERT_EQ(printer.Cli({"read", "7"}).status, 0);  // marks the end of the log
  const std::vector<std::string> reads = {"prncfg-sim: prepare", "prncfg-sim: read 5",
                                          "prncfg-sim: read 2", "prncfg-sim: read 8",
                                          "prncfg-sim: read 1"};
  std::vector<std::string> expected = {
      "prncfg-sim: prepare", "prncfg-sim: enter",  "prncfg-sim: set 5,8,1", "prncfg-sim: exit",
      "prncfg-sim: prepare", "prncfg-sim: read 5", "prncfg-sim: read 8",    "prncfg-sim: read 1"};
  // the write and its read-back
  expected.insert(expected.end(), reads.begin(), reads.end());
  for (const char* line :
       {"prncfg-sim: prepare", "prncfg-sim: enter", "prncfg-sim: set 5,8,1", "prncfg-sim: exit",
        "prncfg-sim: prepare", "prncfg-sim: read 5", "prncfg-sim: read 8", "prncfg-sim: read 1"}) {
    expected.push_back(line);
  }
  expected.insert(expected.end(), reads.begin(), reads.end());  // second run
  expected.insert(expected.end(), reads.begin(), reads.end());  // --check
  expected.insert(expected.end(), {"prncfg-sim: prepare", "prncfg-sim: read 7"});
  EXPECT_EQ(LogUntil(log, "prncfg-sim: read 7"), expected);
}

// A printer that accepts the set command and changes nothing: apply reads the
// switches back and fails with what it found.
TEST(ApplyReadBack, APrinterThatIgnoresTheSetFails) {
  TempDir dir;
  WriteFile(dir.File("profile.json"), kProfile);
  PrinterUnderTest server(Transport::kTcp, dir, {"--ignore-set"});
  for (const std::string& port : {"sim:" + dir.File("state.json") + "?ignore-set", server.uri()}) {
    SCOPED_TRACE(port);
    const RunResult result = RunProgram(kCli, {"--port", port, "apply", dir.File("profile.json")});
    EXPECT_EQ(result.status, 1);
    // Only switch 5 differed, so only switch 5 was written and read back.
    EXPECT_NE(result.err.find("does not hold the wanted bits afterwards: switch 5 reads 00000000 "
                              "where the profile wants 22222122 (bit 3). "),
              std::string::npos)
        << result.err;
    const json doc = ParseJson(
        RunProgram(kCli, {"--json", "--port", port, "apply", dir.File("profile.json")}).out);
    EXPECT_EQ(doc["ok"], false);
    EXPECT_EQ(doc["error"]["kind"], "printer");
    EXPECT_EQ(doc["exitStatus"], 1);
  }
  EXPECT_FALSE(FileExists(dir.File("state.json")));
  EXPECT_FALSE(FileExists(server.state_file()));
}

TEST(ApplyText, ShowsEachSwitchBeforeAndAfterWithItsDescriptions) {
  TempDir dir;
  const std::string profile = dir.File("shop.json");
  WriteFile(profile, R"({
    "format": "prncfg-profile", "version": 1, "description": "Shop counters",
    "switches": [{"number": 5, "bits": "22222122", "description": "Paper handling",
                  "bitDescriptions": {"3": "Cut after each receipt", "8": "Spare"}},
                 {"number": 2, "bits": "22222220"}],
    "settings": {"switch8Bit1Inverted": "off"}})");
  const std::vector<std::string> port = {"--port", "sim:" + dir.File("state.json")};
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), port.begin(), port.end());
    return RunProgram(kCli, args);
  };
  const std::string table =
      "switch  bits 8..1\n"
      "     5  00000000 -> 00000100  Paper handling\n"
      "          bit 3: 0 -> 1       Cut after each receipt\n"
      "          bit 8 = 0           Spare\n"
      "     2  00000000  already as wanted\n"
      "     8  00000000 -> 00000001\n"
      "          bit 1: 0 -> 1       switch8Bit1Inverted off\n";
  RunResult result = run({"apply", profile, "--check"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "Profile " + profile + ": Shop counters\n" + table +
                            "2 of 3 switches would change (--check: nothing was sent).\n");

  result = run({"apply", profile, "--backup", dir.File("before.json")});
  EXPECT_EQ(result.out, "Profile " + profile + ": Shop counters\n" + table +
                            "Saved the switches' previous bits to " + dir.File("before.json") +
                            ".\nChanged 2 of 3 switches.\n");

  result = run({"apply", profile});
  EXPECT_EQ(result.out, "Profile " + profile +
                            ": Shop counters\n"
                            "switch  bits 8..1\n"
                            "     5  00000100  already as wanted  Paper handling\n"
                            "          bit 3 = 1           Cut after each receipt\n"
                            "          bit 8 = 0           Spare\n"
                            "     2  00000000  already as wanted\n"
                            "     8  00000001  already as wanted\n"
                            "          bit 1 = 1           switch8Bit1Inverted off\n"
                            "Nothing to change: the printer already holds what the profile "
                            "wants.\n");
  EXPECT_EQ(result.err, "");

  result = run({"--quiet", "apply", profile});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace prncfg::e2e
