// The sixteen printer options through GetPrinterSetting and
// SetPrinterSetting: selection, polarity, shared bits and failures.
#include <cstring>

#include "export_fixture.h"
#include "setting_members.h"

namespace prncfg::test {
namespace {

using PrinterSettings = ExportTest;

using Member = uint32_t PrinterSetting::*;

PrinterSetting Filled(uint32_t value, uint32_t mask) {
  PrinterSetting setting;
  std::memset(&setting, 0xEE, sizeof setting);  // filler and flags show any stray write
  for (const SettingMember& m : kSettingMembers) setting.*m.field = value;
  setting.selectMask = mask;
  setting.skipEnter = 0;
  setting.skipExit = 0;
  return setting;
}

// The set command's group for a switch, given bits 1 to 8 as in a record.
Bytes Group(uint8_t number, std::initializer_list<uint8_t> bits1to8) {
  Bytes group = {number};
  const std::vector<uint8_t> bits(bits1to8);
  for (int bit = 8; bit >= 1; --bit) group.push_back(static_cast<uint8_t>(0x30 + bits[bit - 1]));
  return group;
}

// The set command the last write sent: between the enter and the end command.
Bytes SentSetCommand(const ScriptedPort& port) {
  const Bytes& sent = port.sent();
  const size_t start = kPrepare.size() + kEnter.size();
  return Bytes(sent.begin() + start, sent.end() - kExit.size());
}

TEST_F(PrinterSettings, WriteAllOnesAndAllZeros) {
  const Bytes allOn =
      SetCommandOf({Group(1, {1, 2, 2, 2, 1, 2, 2, 2}), Group(5, {0, 2, 1, 1, 2, 2, 2, 2}),
                    Group(6, {1, 2, 2, 2, 2, 2, 2, 2}), Group(8, {1, 1, 1, 1, 1, 0, 2, 1})});
  const Bytes allOff =
      SetCommandOf({Group(1, {0, 2, 2, 2, 0, 2, 2, 2}), Group(5, {1, 2, 0, 0, 2, 2, 2, 2}),
                    Group(6, {0, 2, 2, 2, 2, 2, 2, 2}), Group(8, {0, 0, 0, 0, 0, 1, 2, 0})});
  struct Case {
    uint32_t value;
    const Bytes& set;
  };
  // Any set bit of a member is on.
  const Case cases[] = {{1, allOn}, {0, allOff}, {0x100, allOn}, {0x80000000, allOn}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    port.ClearCalls();
    PrinterSetting setting = Filled(c.value, PRNCFG_SELECT_ALL | 0xF0ECFE00);
    const PrinterSetting copy = setting;
    ASSERT_EQ(SetPrinterSetting(engine, &setting), PRNCFG_OK);
    EXPECT_EQ(SentSetCommand(port), c.set);
    EXPECT_EQ(std::memcmp(&copy, &setting, sizeof setting), 0);
  }
}

TEST_F(PrinterSettings, SharedBitsAreSettledByTheLaterMember) {
  struct Case {
    const char* name;
    uint32_t mask;
    Member first, second;
    uint32_t firstValue, secondValue;
    Bytes group;
  };
  const Case cases[] = {
      {"switch 6 bit 1: alt wins, off", PRNCFG_SELECT_SWITCH6_BIT1 | PRNCFG_SELECT_SWITCH6_BIT1_ALT,
       &PrinterSetting::switch6Bit1, &PrinterSetting::switch6Bit1Alt, 1, 0,
       Group(6, {0, 2, 2, 2, 2, 2, 2, 2})},
      {"switch 6 bit 1: alt wins, on", PRNCFG_SELECT_SWITCH6_BIT1 | PRNCFG_SELECT_SWITCH6_BIT1_ALT,
       &PrinterSetting::switch6Bit1, &PrinterSetting::switch6Bit1Alt, 0, 1,
       Group(6, {1, 2, 2, 2, 2, 2, 2, 2})},
      {"switch 8 bit 8: direct wins, on",
       PRNCFG_SELECT_SWITCH8_BIT8_INVERTED | PRNCFG_SELECT_SWITCH8_BIT8,
       &PrinterSetting::switch8Bit8Inverted, &PrinterSetting::switch8Bit8, 1, 1,
       Group(8, {2, 2, 2, 2, 2, 2, 2, 1})},
      {"switch 8 bit 8: direct wins, off",
       PRNCFG_SELECT_SWITCH8_BIT8_INVERTED | PRNCFG_SELECT_SWITCH8_BIT8,
       &PrinterSetting::switch8Bit8Inverted, &PrinterSetting::switch8Bit8, 0, 0,
       Group(8, {2, 2, 2, 2, 2, 2, 2, 0})},
      {"switch 8 bit 1: direct wins, off",
       PRNCFG_SELECT_SWITCH8_BIT1_INVERTED | PRNCFG_SELECT_SWITCH8_BIT1,
       &PrinterSetting::switch8Bit1Inverted, &PrinterSetting::switch8Bit1, 0, 0,
       Group(8, {0, 2, 2, 2, 2, 2, 2, 2})},
      {"switch 8 bit 1: direct wins, on",
       PRNCFG_SELECT_SWITCH8_BIT1_INVERTED | PRNCFG_SELECT_SWITCH8_BIT1,
       &PrinterSetting::switch8Bit1Inverted, &PrinterSetting::switch8Bit1, 1, 1,
       Group(8, {1, 2, 2, 2, 2, 2, 2, 2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port.ClearCalls();
    PrinterSetting setting = Filled(0, c.mask);
    setting.*c.first = c.firstValue;
    setting.*c.second = c.secondValue;
    ASSERT_EQ(SetPrinterSetting(engine, &setting), PRNCFG_OK);
    EXPECT_EQ(SentSetCommand(port), SetCommandOf({c.group}));
  }
}

TEST_F(PrinterSettings, ReadAllOnesAndAllZeros) {
  for (const uint8_t switchValue : {uint8_t{0xFF}, uint8_t{0x00}}) {
    SCOPED_TRACE(int{switchValue});
    printer.SetAllSwitches(switchValue);
    port.ClearCalls();
    PrinterSetting setting = Filled(0x55, PRNCFG_SELECT_ALL);
    const PrinterSetting before = setting;
    ASSERT_EQ(GetPrinterSetting(engine, &setting), PRNCFG_OK);
    EXPECT_EQ(port.sent(),
              Join({kPrepare, ReadRequest(1), ReadRequest(5), ReadRequest(6), ReadRequest(8)}));
    const uint32_t direct = switchValue != 0 ? 1 : 0;
    for (const SettingMember& m : kSettingMembers) {
      EXPECT_EQ(setting.*m.field, m.inverted ? 1 - direct : direct);
    }
    // Nothing but the option members was written.
    EXPECT_EQ(setting.selectMask, before.selectMask);
    EXPECT_EQ(setting.skipEnter, before.skipEnter);
    EXPECT_EQ(setting.skipExit, before.skipExit);
    EXPECT_EQ(std::memcmp(setting.reserved, before.reserved, sizeof setting.reserved), 0);
  }
}

TEST_F(PrinterSettings, ReadOnlyWhatIsSelected) {
  printer.SetAllSwitches(0x00);
  PrinterSetting setting =
      Filled(0x55, PRNCFG_SELECT_SWITCH5_BIT1_INVERTED | PRNCFG_SELECT_SWITCH8_BIT6_INVERTED);
  PrinterSetting expected = setting;
  expected.switch5Bit1Inverted = 1;
  expected.switch8Bit6Inverted = 1;
  ASSERT_EQ(GetPrinterSetting(engine, &setting), PRNCFG_OK);
  EXPECT_EQ(printer.Log(), (std::vector<std::string>{"prepare", "read 5", "read 8"}));
  EXPECT_EQ(std::memcmp(&expected, &setting, sizeof setting), 0);
  EXPECT_EQ(progress, (std::vector<int>{0, 0, 50, 100}));
}

TEST_F(PrinterSettings, OneRecordPerSwitchHoweverManyMembers) {
  PrinterSetting setting = Filled(1, PRNCFG_SWITCH8_GROUP);
  ASSERT_EQ(GetPrinterSetting(engine, &setting), PRNCFG_OK);
  EXPECT_EQ(printer.Log(), (std::vector<std::string>{"prepare", "read 8"}));
  ASSERT_EQ(SetPrinterSetting(engine, &setting), PRNCFG_OK);
  EXPECT_EQ(printer.Log().back(), "exit");
  EXPECT_EQ(printer.Log()[printer.Log().size() - 2], "set 8");
}

TEST_F(PrinterSettings, FailedReadLeavesTheRecordAlone) {
  printer.Faults().silent = true;
  PrinterSetting setting = Filled(0x55, PRNCFG_SELECT_ALL);
  const PrinterSetting copy = setting;
  EXPECT_EQ(GetPrinterSetting(engine, &setting), -64);
  EXPECT_EQ(std::memcmp(&copy, &setting, sizeof setting), 0);

  // Also when the first switches were read before the failure.
  printer.Faults().silent = false;
  port.onAccepted = [&](const Bytes&) {
    if (printer.Log().size() >= 3) printer.Faults().silent = true;
  };
  EXPECT_EQ(GetPrinterSetting(engine, &setting), -64);
  EXPECT_EQ(std::memcmp(&copy, &setting, sizeof setting), 0);
}

TEST_F(PrinterSettings, UnusableRecordsSendNothing) {
  PrinterSetting setting = Filled(1, 0);
  EXPECT_EQ(GetPrinterSetting(engine, nullptr), -25);
  EXPECT_EQ(SetPrinterSetting(engine, nullptr), -25);
  for (const uint32_t mask : {0u, 0x00000200u, 0xF0ECFE00u}) {
    setting.selectMask = mask;
    EXPECT_EQ(GetPrinterSetting(engine, &setting), -25) << mask;
    EXPECT_EQ(SetPrinterSetting(engine, &setting), -25) << mask;
  }
  EXPECT_EQ(port.CallLetters(), "");
  EXPECT_TRUE(progress.empty());

  setting.selectMask = PRNCFG_SELECT_ALL;
  platform.FailAllocation(1);
  EXPECT_EQ(GetPrinterSetting(engine, &setting), -45);
  platform.FailAllocation(1);
  EXPECT_EQ(SetPrinterSetting(engine, &setting), -45);
  EXPECT_EQ(port.CallLetters(), "");
  EXPECT_TRUE(progress.empty());
}

}  // namespace
}  // namespace prncfg::test
