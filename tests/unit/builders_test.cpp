// The keyed builders: golden bytes of a few commands, lengths that agree with
// the bytes, and the statuses of refused requests.
#include <gtest/gtest.h>

#include <vector>

#include "commands/user_setting_commands.h"
#include "commands/memory_switch_builder.h"
#include "commands/printer_control_commands.h"
#include "printer_bytes.h"

namespace prncfg {
namespace {

using namespace test;  // the printer's bytes: kPrepare, kEnter, kExit
constexpr uint8_t kFill = 0xAA;

struct Built {
  BuildStatus status;
  uint32_t length;  // after the call
  Bytes buffer;     // the whole buffer after the call
};

Built Build(const CLumoCmdBase& builder, uint32_t key, uint32_t room) {
  Built built{0, room, Bytes(room + 4, kFill)};
  built.status = builder.BuildCommand(key, built.buffer.data(), &built.length);
  return built;
}

Bytes Prefix(const Built& built) {
  return Bytes(built.buffer.begin(), built.buffer.begin() + built.length);
}

TEST(PrinterControl, LengthLookup) {
  const COrvPRNCtrl builder;
  const std::pair<uint32_t, uint32_t> cases[] = {{20, 11}, {21, 3}, {27, 6}, {30, 2},
                                                 {19, 0},  {31, 0}, {0, 0}};
  for (const auto& [key, length] : cases) {
    EXPECT_EQ(builder.LookupLength(key, COrvPRNCtrl::kLengthTable), length) << key;
  }
}

TEST(PrinterControl, CommandBytes) {
  const COrvPRNCtrl builder;
  const std::pair<uint32_t, Bytes> cases[] = {
      {PRNCTRL_PREPARE, kPrepare},
      {PRNCTRL_ESC_M_30, {0x1B, 0x4D, 0x30}},
      {PRNCTRL_ESC_M_31, {0x1B, 0x4D, 0x31}},
      {PRNCTRL_ESC_EXCL_00, {0x1B, 0x21, 0x00}},
      {PRNCTRL_ESC_EXCL_01, {0x1B, 0x21, 0x01}},
      {PRNCTRL_ESC_PERCENT_01, {0x1B, 0x25, 0x01}},
      {PRNCTRL_ESC_PERCENT_00, {0x1B, 0x25, 0x00}},
      {PRNCTRL_FS_PERIOD, {0x1C, 0x2E}},
  };
  for (const auto& [key, bytes] : cases) {
    SCOPED_TRACE(key);
    const Built exact = Build(builder, key, static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(exact.status, BUILD_OK);
    EXPECT_EQ(Prefix(exact), bytes);
    // A larger room: the length shrinks to the command, the rest is untouched.
    const Built ample = Build(builder, key, 100);
    EXPECT_EQ(ample.status, BUILD_OK);
    EXPECT_EQ(ample.length, bytes.size());
    for (size_t i = bytes.size(); i < ample.buffer.size(); ++i) ASSERT_EQ(ample.buffer[i], kFill);
    // One byte short: nothing written, length kept.
    const Built shortRoom = Build(builder, key, static_cast<uint32_t>(bytes.size() - 1));
    EXPECT_EQ(shortRoom.status, BUILD_BUFFER_TOO_SMALL);
    EXPECT_EQ(shortRoom.length, bytes.size() - 1);
    EXPECT_EQ(shortRoom.buffer, Bytes(bytes.size() + 3, kFill));
  }
}

struct StatusCase {
  uint32_t key;
  uint32_t room;
  BuildStatus expected;
};

void ExpectStatuses(const CLumoCmdBase& builder, const std::vector<StatusCase>& cases) {
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " room " << c.room);
    const Built built = Build(builder, c.key, c.room);
    EXPECT_EQ(built.status, c.expected);
    if (c.expected != BUILD_OK) {
      EXPECT_EQ(built.length, c.room);
      EXPECT_EQ(built.buffer, Bytes(c.room + 4, kFill));
    }
  }
}

TEST(PrinterControl, StatusesWithoutCommand) {
  // The room is tested before the command is chosen.
  ExpectStatuses(COrvPRNCtrl(), {{PRNCTRL_KEY21, 3, BUILD_UNSUPPORTED},
                                 {PRNCTRL_KEY21, 2, BUILD_BUFFER_TOO_SMALL},
                                 {PRNCTRL_KEY26, 3, BUILD_UNSUPPORTED},
                                 {PRNCTRL_KEY27, 5, BUILD_BUFFER_TOO_SMALL},
                                 {PRNCTRL_KEY27, 6, BUILD_UNSUPPORTED},
                                 {31, 0, BUILD_UNSUPPORTED},
                                 {31, 100, BUILD_UNSUPPORTED},
                                 {0, 100, BUILD_BAD_ARGUMENT}});
}

TEST(PrinterControl, NullArgumentsAreBadArguments) {
  const COrvPRNCtrl builder;
  uint8_t buffer[16];
  uint32_t length = sizeof buffer;
  EXPECT_EQ(builder.BuildCommand(PRNCTRL_PREPARE, nullptr, &length), BUILD_BAD_ARGUMENT);
  EXPECT_EQ(builder.BuildCommand(PRNCTRL_PREPARE, buffer, nullptr), BUILD_BAD_ARGUMENT);
  EXPECT_EQ(length, sizeof buffer);
}

struct ValueCase {
  uint32_t key;
  uint8_t value;
};

// Every customized-value request with the value number it must carry.
constexpr ValueCase kValueRequests[] = {
    {45, 0x6F},  {46, 0x70},  {47, 0x08},  {48, 0x09},  {60, 0x03},  {61, 0x05},  {62, 0x06},
    {63, 0x61},  {64, 0x62},  {65, 0x75},  {66, 0x0B},  {67, 0x0C},  {68, 0x7F},  {70, 0x65},
    {71, 0x66},  {72, 0x67},  {73, 0x68},  {74, 0x69},  {80, 0x64},  {85, 0x0A},  {190, 0x77},
    {191, 0x78}, {192, 0x79}, {193, 0x7A}, {194, 0x7B}, {195, 0x7C}, {196, 0x7D}, {197, 0x7E},
    {198, 0xBE}, {199, 0xBF}, {200, 0xC0}, {201, 0xC1}, {202, 0xC2}, {280, 0x76}, {281, 0x78},
    {282, 0x79}, {283, 0x7A}, {284, 0x7B}, {285, 0x7C}, {286, 0x7D}, {287, 0x7E}, {288, 0x7F},
    {290, 0x74}, {291, 0x78}, {292, 0x7A},
};

TEST(CustomizedValue, EveryValueRequest) {
  const COrvCustumValue builder;
  for (const ValueCase& c : kValueRequests) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(builder.LookupLength(c.key, COrvCustumValue::kLengthTable), 7u);
    const Built built = Build(builder, c.key, 7);
    ASSERT_EQ(built.status, BUILD_OK);
    EXPECT_EQ(Prefix(built), (Bytes{0x1D, 0x28, 0x45, 0x02, 0x00, 0x06, c.value}));
    EXPECT_EQ(Build(builder, c.key, 6).status, BUILD_BUFFER_TOO_SMALL);
  }
}

TEST(CustomizedValue, TableHoldsExactlyTheListedKeys) {
  const COrvCustumValue builder;
  int keys = 0;
  for (uint32_t key = 1; key <= 400; ++key) {
    if (builder.LookupLength(key, COrvCustumValue::kLengthTable) != 0) ++keys;
  }
  // 40, 41, 42 and the 45 value requests.
  EXPECT_EQ(keys, 48);
  EXPECT_EQ(builder.LookupLength(40, COrvCustumValue::kLengthTable), 8u);
  EXPECT_EQ(builder.LookupLength(41, COrvCustumValue::kLengthTable), 9u);
  EXPECT_EQ(builder.LookupLength(42, COrvCustumValue::kLengthTable), 6u);
}

TEST(CustomizedValue, ModeCommands) {
  const COrvCustumValue builder;
  const Built enter = Build(builder, CUSTOM_ENTER_USER_SETTING, 8);
  EXPECT_EQ(enter.status, BUILD_OK);
  EXPECT_EQ(Prefix(enter), kEnter);
  const Built exit = Build(builder, CUSTOM_EXIT_USER_SETTING, 9);
  EXPECT_EQ(exit.status, BUILD_OK);
  EXPECT_EQ(Prefix(exit), kExit);

  ExpectStatuses(builder, {{CUSTOM_ENTER_USER_SETTING, 7, BUILD_BUFFER_TOO_SMALL},
                           {CUSTOM_EXIT_USER_SETTING, 8, BUILD_BUFFER_TOO_SMALL},
                           {CUSTOM_KEY42, 6, BUILD_UNSUPPORTED},
                           {CUSTOM_KEY42, 5, BUILD_BUFFER_TOO_SMALL},
                           {43, 100, BUILD_UNSUPPORTED},
                           {69, 7, BUILD_UNSUPPORTED},
                           {203, 0, BUILD_UNSUPPORTED},
                           {289, 7, BUILD_UNSUPPORTED},
                           {0, 8, BUILD_BAD_ARGUMENT}});
}

TEST(MemorySwitchBuilder, CarriesLengthsButBuildsNothing) {
  const COrvMemorySwitch builder;
  EXPECT_EQ(builder.LookupLength(MSW_TRANSMIT, COrvMemorySwitch::kLengthTable), 7u);
  EXPECT_EQ(builder.LookupLength(MSW_SET_HEADER, COrvMemorySwitch::kLengthTable), 6u);
  EXPECT_EQ(builder.LookupLength(222, COrvMemorySwitch::kLengthTable), 0u);
  const Built built = Build(builder, MSW_TRANSMIT, 100);
  EXPECT_EQ(built.status, BUILD_UNSUPPORTED);
  EXPECT_EQ(built.buffer, Bytes(104, kFill));
  EXPECT_EQ(builder.BuildCommand(MSW_TRANSMIT, nullptr, nullptr), BUILD_UNSUPPORTED);
}

TEST(ModeAcknowledgement, FoundAnywhereInTheCountedBytes) {
  struct Case {
    Bytes bytes;
    int32_t count;
    bool expected;
  };
  const Case cases[] = {
      {{0x37, 0x20, 0x00}, 3, true},
      {{0x41, 0x37, 0x20, 0x00, 0x42}, 5, true},
      {{0x37, 0x20, 0x00, 0x99, 0x98}, 5, true},
      {{0x01, 0x02, 0x37, 0x20, 0x00}, 5, true},
      {{0x37, 0x20, 0x00}, 2, false},  // the NUL lies beyond the count
      {{0x37, 0x20, 0x01}, 3, false},
      {{0x37, 0x21, 0x00}, 3, false},
      {{0x20, 0x37, 0x00}, 3, false},
      {{0x37, 0x20, 0x00}, 0, false},
      {{0x37, 0x20, 0x00}, -5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + " count " + std::to_string(c.count));
    EXPECT_EQ(IsModeEnteredResponse(c.bytes.data(), c.count), c.expected);
  }
}

}  // namespace
}  // namespace prncfg
