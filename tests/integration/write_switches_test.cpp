// Writing memory switches through SetMemorySwitchSettings, and the flags that
// leave out the mode commands through SetPrinterSetting.
#include <cstring>

#include "export_fixture.h"

namespace prncfg::test {
namespace {

using WriteSwitches = ExportTest;

const std::vector<int> kAllReports = {0, 20, 40, 60, 80, 100};

TEST_F(WriteSwitches, TrafficOrderAndBytes) {
  MemorySwitchRecord records[2] = {{8, {1, 0, 2, 0, 0, 0, 0, 1}}, {3, {7, 1, 1, 1, 1, 1, 1, 2}}};
  MemorySwitchRecord copy[2];
  std::memcpy(copy, records, sizeof records);
  ASSERT_EQ(SetMemorySwitchSettings(engine, 2, records), PRNCFG_OK);

  // Bit 8 first; 2 is sent as its digit, 7 as the digit 0.
  const Bytes set = SetCommandOf({{0x08, 0x31, 0x30, 0x30, 0x30, 0x30, 0x32, 0x30, 0x31},
                                  {0x03, 0x32, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x30}});
  EXPECT_EQ(port.sent(), Join({kPrepare, kEnter, set, kExit}));
  EXPECT_EQ(port.CallLetters(),
            "PCW"
            "CWR"
            "CW"
            "CW");
  EXPECT_EQ(progress, kAllReports);
  EXPECT_EQ(std::memcmp(copy, records, sizeof records), 0);
  EXPECT_FALSE(printer.InUserMode());
  EXPECT_LE(BlocksKept(), 1);
}

TEST_F(WriteSwitches, RoundTripLeavesKeptBitsAlone) {
  printer.SetSwitch(2, 0b10101010);
  MemorySwitchRecord write[2] = {{2, {1, 2, 2, 2, 2, 2, 2, 0}}, {7, {1, 1, 0, 0, 1, 1, 0, 0}}};
  ASSERT_EQ(SetMemorySwitchSettings(engine, 2, write), PRNCFG_OK);
  MemorySwitchRecord read[2] = {{2, {}}, {7, {}}};
  ASSERT_EQ(GetMemorySwitchSettings(engine, 2, read), PRNCFG_OK);
  EXPECT_EQ(Bytes(read[0].bits, read[0].bits + 8), (Bytes{1, 1, 0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(Bytes(read[1].bits, read[1].bits + 8), (Bytes{1, 1, 0, 0, 1, 1, 0, 0}));
}

TEST_F(WriteSwitches, LargestAndTooLargeSetCommands) {
  std::vector<MemorySwitchRecord> records(PRNCFG_MAX_SET_RECORDS, MemorySwitchRecord{4, {1}});
  ASSERT_EQ(SetMemorySwitchSettings(engine, PRNCFG_MAX_SET_RECORDS, records.data()), PRNCFG_OK);
  const auto& calls = port.calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 3].size, 65535u);  // the set command, before the end command
  EXPECT_EQ(printer.Switch(4), 0x01);

  port.ClearCalls();
  progress.clear();
  records.push_back(records.back());
  EXPECT_EQ(SetMemorySwitchSettings(engine, PRNCFG_MAX_SET_RECORDS + 1, records.data()), -9992);
  EXPECT_EQ(port.CallLetters(), "");
  EXPECT_EQ(progress, (std::vector<int>{0, 20}));
}

TEST_F(WriteSwitches, UnusableArgumentsSendNothing) {
  MemorySwitchRecord record{1, {}};
  EXPECT_EQ(SetMemorySwitchSettings(engine, 0, &record), -25);
  EXPECT_EQ(SetMemorySwitchSettings(engine, INT32_MIN, &record), -25);
  EXPECT_EQ(SetMemorySwitchSettings(engine, 1, nullptr), -25);
  EXPECT_EQ(port.CallLetters(), "");
  EXPECT_TRUE(progress.empty());
}

// Each failure row: what was sent by then and which reports were made.
TEST_F(WriteSwitches, FailureRows) {
  struct Case {
    const char* name;
    std::vector<WriteStep> writes;  // scripted answers of the writes, in order
    bool noAck;
    ResultCode result;
    std::vector<std::string> commands;
    std::vector<int> reports;
  };
  const WriteStep ok{};
  const WriteStep failed{PRNCFG_PORT_IO_ERROR, 0};
  const Case cases[] = {
      {"preparation fails", {failed}, false, -60, {}, {0, 20}},
      {"no acknowledgement", {}, true, -50, {"prepare", "enter"}, {0, 20, 40}},
      {"enter command fails", {ok, failed}, false, -60, {"prepare"}, {0, 20, 40}},
      {"set command fails", {ok, ok, failed}, false, -60, {"prepare", "enter"}, {0, 20, 40, 60}},
      {"end command fails",
       {ok, ok, ok, failed},
       false,
       -60,
       {"prepare", "enter", "set 1"},
       {0, 20, 40, 60, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterRig rig;
    ASSERT_EQ(rig.registered, PRNCFG_OK);
    rig.printer.Faults().noAck = c.noAck;
    for (const WriteStep& step : c.writes) rig.port.QueueWrite(step);
    MemorySwitchRecord record{1, {1, 1, 1, 1, 1, 1, 1, 1}};
    const MemorySwitchRecord copy = record;

    EXPECT_EQ(SetMemorySwitchSettings(rig.engine, 1, &record), c.result);
    EXPECT_EQ(rig.printer.Log(), c.commands);
    EXPECT_EQ(rig.progress, c.reports);
    EXPECT_EQ(std::memcmp(&copy, &record, sizeof record), 0);
    Finalize(&rig.engine);
    EXPECT_EQ(rig.platform.liveBlocks(), 0);
  }
}

TEST_F(WriteSwitches, AFailureAfterTheAcknowledgementLeavesUserSettingMode) {
  port.QueueWrite({});
  port.QueueWrite({});
  port.QueueWrite({PRNCFG_PORT_IO_ERROR, 0});
  MemorySwitchRecord record{1, {1}};
  EXPECT_EQ(SetMemorySwitchSettings(engine, 1, &record), -60);
  EXPECT_TRUE(printer.InUserMode());
}

TEST_F(WriteSwitches, BusyPrinterEndsWithPrinterError) {
  for (int i = 0; i < 6; ++i) port.QueueWrite({PRNCFG_PORT_BUSY, 0});
  MemorySwitchRecord record{1, {1}};
  EXPECT_EQ(SetMemorySwitchSettings(engine, 1, &record), -50);
  EXPECT_EQ(platform.pauses(), 5);
  EXPECT_EQ(port.count(PortCall::kWrite), 6);
}

TEST_F(WriteSwitches, FlagsLeaveOutTheModeCommands) {
  struct Case {
    uint8_t skipEnter;
    uint8_t skipExit;
    std::vector<std::string> commands;
  };
  const Case cases[] = {
      {0, 0, {"prepare", "enter", "set 1", "exit"}},
      // Without the enter command the printer is not in user setting mode and
      // ignores the set command.
      {0xFF, 0, {"prepare", "set-ignored 1", "exit"}},
      {0, 0x80, {"prepare", "enter", "set 1"}},
      {1, 1, {"prepare", "set-ignored 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.skipEnter} << "/" << int{c.skipExit});
    PrinterRig rig;
    ASSERT_EQ(rig.registered, PRNCFG_OK);
    PrinterSetting setting{};
    setting.selectMask = PRNCFG_SELECT_SWITCH1_BIT1;
    setting.skipEnter = c.skipEnter;
    setting.skipExit = c.skipExit;
    EXPECT_EQ(SetPrinterSetting(rig.engine, &setting), PRNCFG_OK);
    EXPECT_EQ(rig.printer.Log(), c.commands);
    EXPECT_EQ(rig.progress, kAllReports);
    EXPECT_EQ(rig.port.count(PortCall::kRead), c.skipEnter == 0 ? 1 : 0);
  }
}

}  // namespace
}  // namespace prncfg::test
