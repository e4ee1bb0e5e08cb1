// Reading memory switches through GetMemorySwitchSettings: traffic, decoding,
// progress and the failures of a read.
#include "export_fixture.h"

namespace prncfg::test {
namespace {

using ReadSwitches = ExportTest;

Bytes BitsOf(const MemorySwitchRecord& record) { return Bytes(record.bits, record.bits + 8); }

TEST_F(ReadSwitches, TrafficAndValues) {
  printer.SetSwitch(1, 0b10000001);
  printer.SetSwitch(5, 0b00000110);
  MemorySwitchRecord records[2] = {{1, {9, 9, 9, 9, 9, 9, 9, 9}}, {5, {}}};
  ASSERT_EQ(GetMemorySwitchSettings(engine, 2, records), PRNCFG_OK);

  EXPECT_EQ(port.CallLetters(),
            "PCW"
            "CWR"
            "CWR");
  EXPECT_EQ(port.sent(), Join({kPrepare, ReadRequest(1), ReadRequest(5)}));
  EXPECT_EQ(records[0].number, 1);
  EXPECT_EQ(BitsOf(records[0]), (Bytes{1, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(records[1].number, 5);
  EXPECT_EQ(BitsOf(records[1]), (Bytes{0, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(printer.InUserMode());
  EXPECT_LE(BlocksKept(), 1);
}

TEST_F(ReadSwitches, ProgressReports) {
  const std::pair<int, std::vector<int>> cases[] = {
      {1, {0, 0, 100}},
      {3, {0, 0, 33, 66, 100}},
      {4, {0, 0, 25, 50, 75, 100}},
  };
  for (const auto& [count, expected] : cases) {
    progress.clear();
    std::vector<MemorySwitchRecord> records(count, MemorySwitchRecord{2, {}});
    ASSERT_EQ(GetMemorySwitchSettings(engine, count, records.data()), PRNCFG_OK);
    EXPECT_EQ(progress, expected) << count;
  }
}

// A host that looks at the records from its callback sees each record's bits
// by the time the read reports it.
TEST_F(ReadSwitches, ProgressFollowsTheStoredBits) {
  struct Watch {
    const MemorySwitchRecord* records;
    std::vector<int> storedAtReport;  // records holding their new bits at each report
  };
  printer.SetSwitch(1, 0b00000001);
  printer.SetSwitch(2, 0b00000010);
  printer.SetSwitch(3, 0b00000100);
  MemorySwitchRecord records[3] = {
      {1, {9, 9, 9, 9, 9, 9, 9, 9}}, {2, {9, 9, 9, 9, 9, 9, 9, 9}}, {3, {9, 9, 9, 9, 9, 9, 9, 9}}};
  Watch watch{records, {}};
  ASSERT_EQ(RegisterCallback(
                engine,
                [](int32_t, void* context) -> int32_t {
                  auto* w = static_cast<Watch*>(context);
                  int stored = 0;
                  for (int i = 0; i < 3; ++i) stored += w->records[i].bits[0] != 9 ? 1 : 0;
                  w->storedAtReport.push_back(stored);
                  return 0;
                },
                &watch),
            PRNCFG_OK);
  ASSERT_EQ(GetMemorySwitchSettings(engine, 3, records), PRNCFG_OK);
  EXPECT_EQ(watch.storedAtReport, (std::vector<int>{0, 1, 2, 3, 3}));
}

TEST_F(ReadSwitches, UnusableArgumentsSendNothing) {
  MemorySwitchRecord record{1, {}};
  EXPECT_EQ(GetMemorySwitchSettings(engine, 0, &record), -25);
  EXPECT_EQ(GetMemorySwitchSettings(engine, -1, &record), -25);
  EXPECT_EQ(GetMemorySwitchSettings(engine, 1, nullptr), -25);
  EXPECT_EQ(port.CallLetters(), "");
  EXPECT_TRUE(progress.empty());
}

TEST_F(ReadSwitches, SwitchNumberZeroStopsTheRead) {
  printer.SetAllSwitches(0xFF);
  MemorySwitchRecord records[5] = {
      {1, {}}, {2, {}}, {0, {7, 7, 7, 7, 7, 7, 7, 7}}, {4, {7}}, {5, {7}}};
  EXPECT_EQ(GetMemorySwitchSettings(engine, 5, records), -9997);
  EXPECT_EQ(BitsOf(records[0]), Bytes(8, 1));
  EXPECT_EQ(BitsOf(records[1]), Bytes(8, 1));
  EXPECT_EQ(BitsOf(records[2]), Bytes(8, 7));
  EXPECT_EQ(records[3].bits[0], 7);
  EXPECT_EQ(progress, (std::vector<int>{0, 0, 20}));
  EXPECT_EQ(printer.Log(), (std::vector<std::string>{"prepare", "read 1", "read 2"}));
}

TEST_F(ReadSwitches, SilentPrinterAfterTheFirstReply) {
  printer.SetSwitch(1, 0x01);
  MemorySwitchRecord records[2] = {{1, {}}, {2, {5, 5, 5, 5, 5, 5, 5, 5}}};
  // Answer the first request only.
  port.onAccepted = [&](const Bytes&) {
    if (printer.Log().size() >= 2) printer.Faults().silent = true;
  };
  EXPECT_EQ(GetMemorySwitchSettings(engine, 2, records), -64);
  EXPECT_EQ(records[0].bits[0], 1);
  EXPECT_EQ(BitsOf(records[1]), Bytes(8, 5));
  EXPECT_EQ(progress, (std::vector<int>{0, 0}));
}

TEST_F(ReadSwitches, UnusableReplies) {
  struct Case {
    const char* name;
    Bytes reply;
    ResultCode result;
  };
  const Case cases[] = {
      {"no 37 21", {0x37, 0x20, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x00}, -9991},
      {"no closing NUL",
       {0x37, 0x21, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31},
       -9991},
      {"too short", {0x37, 0x21, 0x31, 0x00}, -9991},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port.onAccepted = nullptr;  // scripted replies only
    port.QueueReply(c.reply);
    MemorySwitchRecord record{3, {4, 4, 4, 4, 4, 4, 4, 4}};
    EXPECT_EQ(GetMemorySwitchSettings(engine, 1, &record), c.result);
    EXPECT_EQ(BitsOf(record), Bytes(8, 4));
  }
}

TEST_F(ReadSwitches, DigitsOtherThanZeroAndOneReadAsZero) {
  port.onAccepted = nullptr;
  port.QueueReply({0x37, 0x21, 0x32, 0x31, 0x41, 0x31, 0x30, 0x32, 0x31, 0x31, 0x00});
  MemorySwitchRecord record{8, {}};
  ASSERT_EQ(GetMemorySwitchSettings(engine, 1, &record), PRNCFG_OK);
  EXPECT_EQ(BitsOf(record), (Bytes{1, 1, 0, 0, 1, 0, 1, 0}));
}

TEST_F(ReadSwitches, SameSwitchTwiceIsAskedTwice) {
  port.onAccepted = nullptr;
  port.QueueReply({0x37, 0x21, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x31, 0x00});
  port.QueueReply({0x37, 0x21, 0x31, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x00});
  MemorySwitchRecord records[2] = {{6, {}}, {6, {}}};
  ASSERT_EQ(GetMemorySwitchSettings(engine, 2, records), PRNCFG_OK);
  EXPECT_EQ(port.sent(), Join({kPrepare, ReadRequest(6), ReadRequest(6)}));
  EXPECT_EQ(BitsOf(records[0]), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(BitsOf(records[1]), (Bytes{0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(ReadSwitches, PreparationFailureReportsNothing) {
  port.QueueWrite({PRNCFG_PORT_IO_ERROR, 0});
  MemorySwitchRecord record{1, {3}};
  EXPECT_EQ(GetMemorySwitchSettings(engine, 1, &record), -60);
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(record.bits[0], 3);
}

}  // namespace
}  // namespace prncfg::test
