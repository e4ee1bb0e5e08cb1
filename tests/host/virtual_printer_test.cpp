// The virtual printer on the byte stream: each command, commands split at
// every byte, bytes it does not know, the faults, and the state file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "printer_bytes.h"
#include "sim/persistent_printer.h"

namespace prncfg::host {
namespace {

using namespace prncfg::test;  // the printer's bytes: kEnter, ReadRequest, SwitchReply, ...

void Send(VirtualPrinter& printer, const Bytes& bytes) {
  printer.Receive(bytes.data(), bytes.size());
}

struct CommandCase {
  const char* name;
  Bytes input;
  std::vector<std::string> log;
  Bytes reply;
};

TEST(VirtualPrinterCommands, EachCommandIsUnderstoodAndAnswered) {
  const CommandCase cases[] = {
      {"prepare", kPrepare, {"prepare"}, {}},
      {"enter", kEnter, {"enter"}, kAck},
      {"exit", kExit, {"exit"}, {}},
      {"read", ReadRequest(5), {"read 5"}, SwitchReply("10000001")},
      {"read of a switch not kept", ReadRequest(9), {"read 9"}, {}},
      {"control commands",
       {0x1B, 0x4D, 0x30, 0x1B, 0x21, 0x01, 0x1B, 0x25, 0x01, 0x1C, 0x2E},
       {"control 1b4d30", "control 1b2101", "control 1b2501", "control 1c2e"},
       {}},
      {"preparation parts alone",
       {0x1B, 0x53, 0x1D, 0x54, 0x00, 0x1B, 0x61, 0x01},
       {"control 1b53", "control 1d5400", "control 1b6101"},
       {}},
      {"customized-value request", {0x1D, 0x28, 0x45, 0x02, 0x00, 0x06, 0x6F}, {"custom 111"}, {}},
      {"unknown function",
       {0x1D, 0x28, 0x45, 0x02, 0x00, 0x30, 0x01},
       {"function 0x30 (skipped)"},
       {}},
      {"set outside user setting mode", SetCommand({{1, "11111111"}}), {"set-ignored 1"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualPrinter printer;
    printer.SetSwitch(5, 0x81);
    Send(printer, c.input);
    EXPECT_EQ(printer.Log(), c.log);
    EXPECT_EQ(printer.TakeAll(), c.reply);
    EXPECT_EQ(printer.Switch(1), 0);
  }
}

TEST(VirtualPrinterCommands, SetAppliesDigitsOnlyInUserSettingMode) {
  VirtualPrinter printer;
  printer.SetSwitch(2, 0b11110000);
  Send(printer, Join({kEnter, SetCommand({{1, "10000001"}, {2, "21201022"}, {9, "11111111"}})}));
  EXPECT_TRUE(printer.InUserMode());
  EXPECT_EQ(printer.Switch(1), 0b10000001);
  // '2' leaves a bit: bits 8, 6, 2 and 1 stay, bits 7 and 4 are set, 5 and 3 cleared.
  EXPECT_EQ(printer.Switch(2), 0b11101000);
  Send(printer, kExit);
  EXPECT_FALSE(printer.InUserMode());
  Send(printer, SetCommand({{1, "00000000"}}));
  EXPECT_EQ(printer.Switch(1), 0b10000001);
  EXPECT_EQ(printer.Log(),
            (std::vector<std::string>{"enter", "set 1,2,9", "exit", "set-ignored 1"}));
  EXPECT_EQ(printer.TakeAll(), kAck);  // the set command is not answered
}

TEST(VirtualPrinterCommands, ReadAnswersTheSwitchBitEightFirst) {
  VirtualPrinter printer(PrinterOptions{12, {}});
  printer.SetSwitch(12, 0b01000010);
  Send(printer, ReadRequest(12));
  EXPECT_EQ(printer.TakeAll(), SwitchReply("01000010"));
  EXPECT_EQ(printer.SwitchCount(), 12);
}

// A whole session fed in two parts at every split point, and byte by byte,
// gives the same commands and replies as fed at once.
TEST(VirtualPrinterCommands, CommandsSplitAnywhereWaitForTheirRest) {
  const Bytes session = Join({kPrepare,
                              kEnter,
                              SetCommand({{3, "00000101"}}),
                              kExit,
                              ReadRequest(3),
                              {0x1D, 0x28, 0x45, 0x02, 0x00, 0x06, 0x08}});
  VirtualPrinter whole;
  Send(whole, session);
  const Bytes reply = whole.TakeAll();
  ASSERT_EQ(reply, Join({kAck, SwitchReply("00000101")}));
  for (size_t split = 1; split < session.size(); ++split) {
    SCOPED_TRACE(split);
    VirtualPrinter printer;
    printer.Receive(session.data(), split);
    printer.Receive(session.data() + split, session.size() - split);
    EXPECT_EQ(printer.Log(), whole.Log());
    EXPECT_EQ(printer.TakeAll(), reply);
  }
  VirtualPrinter bytewise;
  for (uint8_t byte : session) bytewise.Receive(&byte, 1);
  EXPECT_EQ(bytewise.Log(), whole.Log());
  EXPECT_EQ(bytewise.TakeAll(), reply);
}

TEST(VirtualPrinterCommands, UnknownBytesAreSkipped) {
  VirtualPrinter printer;
  printer.SetSwitch(1, 0x01);
  // Text, an unknown ESC, GS and FS sequence, and a long GS ( K command whose
  // body holds what looks like a read request.
  Bytes longCommand = {0x1D, 0x28, 0x4B, 0x10, 0x01};
  for (int i = 0; i < 0x110; ++i) longCommand.push_back(ReadRequest(1)[i % 7]);
  const Bytes noise = Join({{'h', 'i', 0x0A, 0x1B, 0x7A, 0x1D, 0x99, 0x1C, 0x70}, longCommand});
  // The long command arrives in two parts, the second larger than what is left.
  printer.Receive(noise.data(), 20);
  printer.Receive(noise.data() + 20, noise.size() - 20);
  Send(printer, ReadRequest(1));
  EXPECT_EQ(printer.TakeAll(), SwitchReply("00000001"));
  EXPECT_EQ(printer.Log().back(), "read 1");
  EXPECT_EQ(printer.Log().front(), "function GS ( 4b (skipped)");
}

TEST(VirtualPrinterCommands, RandomBytesNeverBreakIt) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> length(0, 64);
  // Mostly the bytes that start commands, so that partial and odd commands
  // are frequent.
  const uint8_t alphabet[] = {0x1B, 0x1D, 0x1C, 0x28, 0x45, 0x00, 0x01, 0x02, 0x03, 0x04,
                              0x06, 0x53, 0x54, 0x21, 'I',  'N',  'O',  'U',  'T',  0xFF};
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
  for (int round = 0; round < 2000; ++round) {
    VirtualPrinter printer;
    Bytes garbage(static_cast<size_t>(length(random)));
    for (uint8_t& byte : garbage) byte = alphabet[pick(random)];
    Send(printer, garbage);
    printer.TakeAll();
    // A new connection starts clean: the printer answers again.
    printer.ResetLine();
    printer.SetSwitch(4, 0x0F);
    Send(printer, ReadRequest(4));
    ASSERT_EQ(printer.TakeAll(), SwitchReply("00001111")) << "round " << round;
  }
}

TEST(VirtualPrinterFaults, SilentAppliesButAnswersNothing) {
  PrinterOptions options;
  options.faults.silent = true;
  VirtualPrinter printer(options);
  Send(printer, Join({kEnter, SetCommand({{1, "00000011"}}), ReadRequest(1)}));
  EXPECT_FALSE(printer.HasOutput());
  EXPECT_EQ(printer.Switch(1), 3);
}

TEST(VirtualPrinterFaults, NoAckRefusesUserSettingMode) {
  PrinterOptions options;
  options.faults.noAck = true;
  VirtualPrinter printer(options);
  Send(printer, Join({kEnter, SetCommand({{1, "11111111"}})}));
  EXPECT_EQ(printer.TakeAll(), kRefusal);
  EXPECT_FALSE(printer.InUserMode());
  EXPECT_EQ(printer.Switch(1), 0);
}

// The printer that ignores the set command acknowledges user setting mode as
// usual, so a host sees a write succeed while no switch changes.
TEST(VirtualPrinterFaults, IgnoreSetAcknowledgesButChangesNothing) {
  char dir[] = "/tmp/prncfg-ignore-set-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  SimOptions options;
  options.stateFile = std::string(dir) + "/state.json";
  options.faults.ignoreSet = true;
  PersistentPrinter printer(options);
  Send(printer, Join({kEnter, SetCommand({{1, "00000011"}, {5, "11111111"}}), kExit}));
  EXPECT_EQ(printer.TakeAll(), kAck);
  EXPECT_EQ(printer.Log(), (std::vector<std::string>{"enter", "set-ignored 1,5", "exit"}));
  EXPECT_EQ(printer.Switch(1), 0);
  EXPECT_EQ(printer.Switch(5), 0);
  EXPECT_FALSE(std::filesystem::exists(options.stateFile));
  std::filesystem::remove_all(dir);
}

TEST(VirtualPrinterFaults, GarbledSwitchReplies) {
  const std::pair<GarbleMode, Bytes> cases[] = {
      {GarbleMode::kHeader, SwitchReply("00000001", 0x3F)},
      {GarbleMode::kNoNul, SwitchReply("00000001", 0x21, false)},
  };
  for (const auto& [mode, expected] : cases) {
    PrinterOptions options;
    options.faults.garble = mode;
    VirtualPrinter printer(options);
    printer.SetSwitch(1, 1);
    Send(printer, Join({kEnter, ReadRequest(1)}));
    // The acknowledgement is not garbled, only switch replies.
    EXPECT_EQ(printer.TakeAll(), Join({kAck, expected}));
  }
}

TEST(VirtualPrinterFaults, ChunkedRepliesComeOnePieceAtATime) {
  PrinterOptions options;
  options.faults.chunk = 4;
  options.faults.chunkGapMs = 30;
  VirtualPrinter printer(options);
  const auto start = VirtualPrinter::Clock::now();
  Send(printer, ReadRequest(1));
  const auto sent = VirtualPrinter::Clock::now();
  std::vector<Bytes> pieces;
  const auto later = sent + std::chrono::seconds(1);
  while (printer.HasOutput()) pieces.push_back(printer.TakeDue(later));
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].size(), 4u);
  EXPECT_EQ(pieces[2].size(), 3u);
  EXPECT_EQ(Join({pieces[0], pieces[1], pieces[2]}), SwitchReply("00000000"));

  // The second piece is due a gap after the first.
  Send(printer, ReadRequest(1));
  EXPECT_EQ(printer.TakeDue(VirtualPrinter::Clock::now()).size(), 4u);
  EXPECT_GE(printer.NextDue(), start + std::chrono::milliseconds(30));
  EXPECT_TRUE(printer.TakeDue(sent + std::chrono::milliseconds(29)).empty());
}

TEST(VirtualPrinterFaults, BaudPacesReplyBytesOneCharacterTimeApart) {
  PrinterOptions options;
  options.faults.baud = 1200;  // 8.33 ms a character
  VirtualPrinter printer(options);
  const auto before = VirtualPrinter::Clock::now();
  Send(printer, ReadRequest(1));
  const auto after = VirtualPrinter::Clock::now();
  const auto character = std::chrono::microseconds(8333);
  EXPECT_GE(printer.NextDue(), before + character);
  EXPECT_TRUE(printer.TakeDue(before).empty());
  // By the middle of the sixth character time exactly five bytes are out.
  EXPECT_EQ(printer.TakeDue(after + 5 * character + character / 2).size(), 5u);
  EXPECT_EQ(printer.TakeDue(after + 11 * character + character / 2).size(), 6u);
  EXPECT_FALSE(printer.HasOutput());
}

class StateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/prncfg-state-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/state.json";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void WriteFile(const std::string& text) { std::ofstream(path_) << text; }
  nlohmann::json ReadFile() const {
    std::ifstream in(path_);
    return nlohmann::json::parse(in);
  }
  SimOptions WithState() const {
    SimOptions options;
    options.stateFile = path_;
    return options;
  }

  std::string dir_;
  std::string path_;
};

TEST_F(StateFileTest, LoadsSwitchesAndGrowsToTheHighestNumber) {
  WriteFile(R"({"switches": {"3": "10100000", "10": "00000001"}})");
  PersistentPrinter printer(WithState());
  EXPECT_EQ(printer.SwitchCount(), 10);
  EXPECT_EQ(printer.Switch(3), 0b10100000);
  EXPECT_EQ(printer.Switch(10), 1);
  EXPECT_EQ(printer.Switch(1), 0);
}

TEST_F(StateFileTest, MissingFileIsCreatedByTheFirstAppliedSet) {
  {
    PersistentPrinter printer(WithState());
    Send(printer, SetCommand({{1, "11111111"}}));  // outside user setting mode: nothing to save
    EXPECT_FALSE(std::filesystem::exists(path_));
    Send(printer, Join({kEnter, SetCommand({{2, "00000110"}, {8, "10000000"}})}));
    ASSERT_TRUE(std::filesystem::exists(path_));
    const nlohmann::json state = ReadFile();
    EXPECT_EQ(state["switches"].size(), 8u);
    EXPECT_EQ(state["switches"]["2"], "00000110");
    EXPECT_EQ(state["switches"]["8"], "10000000");
    EXPECT_EQ(state["switches"]["1"], "00000000");
    EXPECT_TRUE(printer.SaveError().empty());
  }
  // A new printer over the same file (the first has released its lock)
  // starts where the last one ended.
  PersistentPrinter again(WithState());
  EXPECT_EQ(again.Switch(2), 0b110);
  EXPECT_EQ(again.Switch(8), 0x80);
  // No temporary file is left behind: the state file and its lock file only.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"state.json", "state.json.lock"}));
}

TEST_F(StateFileTest, MalformedFilesAreRefusedAndKept) {
  const char* const cases[] = {
      "",
      "not json",
      "[]",
      R"({"switches": []})",
      R"({"other": {}})",
      R"({"switches": {}, "extra": 1})",
      R"({"switches": {"0": "00000000"}})",
      R"({"switches": {"256": "00000000"}})",
      R"({"switches": {"01": "00000000"}})",
      R"({"switches": {"x": "00000000"}})",
      R"({"switches": {"1": "0000000"}})",
      R"({"switches": {"1": "00000002"}})",
      R"({"switches": {"1": 5}})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    WriteFile(text);
    EXPECT_THROW(PersistentPrinter printer(WithState()), SimError);
    std::ifstream in(path_);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  }
}

TEST_F(StateFileTest, FailedSaveIsReportedNotThrown) {
  SimOptions options;
  options.stateFile = dir_ + "/missing-dir/state.json";
  PersistentPrinter printer(options);
  Send(printer, Join({kEnter, SetCommand({{1, "00000001"}})}));
  // Undone, as the file never held it.
  EXPECT_EQ(printer.Switch(1), 0);
  EXPECT_NE(printer.SaveError().find("missing-dir/state.json"), std::string::npos);
}

// A reader that opens the file while sets are being saved always finds one
// whole state, the old or the new, never an empty or half-written file.
TEST_F(StateFileTest, ReadersNeverSeeAPartialSave) {
  PersistentPrinter printer(WithState());
  Send(printer, Join({kEnter, SetCommand({{1, "00000000"}})}));
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::string failure;
  std::thread reader([&] {
    while (!done) {
      std::ifstream in(path_);
      const std::string text{std::istreambuf_iterator<char>(in), {}};
      const nlohmann::json state = nlohmann::json::parse(text, nullptr, false);
      const bool whole =
          !state.is_discarded() && state.contains("switches") &&
          (state["switches"]["1"] == "00000000" || state["switches"]["1"] == "11111111");
      if (!whole && failure.empty()) failure = text;
      ++reads;
    }
  });
  for (int i = 0; i < 300; ++i) {
    Send(printer, SetCommand({{1, i % 2 ? "00000000" : "11111111"}}));
  }
  done = true;
  reader.join();
  EXPECT_EQ(failure, "");
  EXPECT_GT(reads.load(), 0);
  EXPECT_TRUE(printer.SaveError().empty());
}

// A printer process killed at any moment of its saves leaves a state file
// that holds one whole state. A round counts only when the kill cut a save
// short, which the save's leftover temporary file shows; enough rounds must.
TEST_F(StateFileTest, KilledWhileSavingLeavesAWholeState) {
  std::mt19937 random(777);
  std::uniform_int_distribution<int> delayUs(0, 20000);
  constexpr int kRounds = 20;
  int interrupted = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PersistentPrinter printer(WithState());
      Send(printer, kEnter);
      for (int i = 0;; ++i) Send(printer, SetCommand({{1, i % 2 ? "00000000" : "11111111"}}));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + delayUs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    bool cutShort = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      if (entry.path().filename() != "state.json") {
        cutShort = true;
        std::filesystem::remove(entry.path());
      }
    }
    if (!cutShort) continue;
    ++interrupted;
    // Killed during its first save: no state yet, which is whole too.
    if (!std::filesystem::exists(path_)) continue;
    std::ifstream in(path_);
    const nlohmann::json state = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(state.is_discarded());
    const std::string bits = state["switches"]["1"];
    EXPECT_TRUE(bits == "00000000" || bits == "11111111") << bits;
    EXPECT_EQ(state["switches"].size(), 8u);
    // A new printer loads it.
    EXPECT_NO_THROW(PersistentPrinter reloaded(WithState()));
  }
  EXPECT_GE(interrupted, kRounds / 4) << "too few kills landed inside a save";
}

}  // namespace
}  // namespace prncfg::host
