// The keyed builders: golden bytes of a few commands, lengths that agree with
// the bytes, and the statuses of refused requests.
#include <gtest/gtest.h>

#include <vector>

#include "commands/memory_switch_builder.h"
#include "commands/printer_control_commands.h"
#include "commands/user_setting_commands.h"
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

// A few customized-value requests written out from the command format:
// GS ( E, pL pH = 2 0, function 06, then the number of the value.
TEST(CustomizedValue, GoldenRequests) {
  const COrvCustumValue builder;
  const std::pair<uint32_t, Bytes> cases[] = {
      {45, {0x1D, 0x28, 0x45, 0x02, 0x00, 0x06, 0x6F}},
      {85, {0x1D, 0x28, 0x45, 0x02, 0x00, 0x06, 0x0A}},
      {198, {0x1D, 0x28, 0x45, 0x02, 0x00, 0x06, 0xBE}},
      // Two keys that ask for the same value.
      {191, {0x1D, 0x28, 0x45, 0x02, 0x00, 0x06, 0x78}},
      {291, {0x1D, 0x28, 0x45, 0x02, 0x00, 0x06, 0x78}},
  };
  for (const auto& [key, bytes] : cases) {
    SCOPED_TRACE(key);
    const Built built = Build(builder, key, 7);
    ASSERT_EQ(built.status, BUILD_OK);
    EXPECT_EQ(Prefix(built), bytes);
    EXPECT_EQ(Build(builder, key, 6).status, BUILD_BUFFER_TOO_SMALL);
  }
}

// Every key the table lists builds a whole GS ( E command whose count bytes
// agree with its length, except key 42, which has a length but no command;
// every key the table does not list is refused.
TEST(CustomizedValue, EveryListedKeyBuildsAndOthersAreRefused) {
  const COrvCustumValue builder;
  for (uint32_t key = 1; key <= 400; ++key) {
    SCOPED_TRACE(key);
    const uint32_t length = builder.LookupLength(key, COrvCustumValue::kLengthTable);
    const Built built = Build(builder, key, 16);
    if (length == 0) {
      EXPECT_EQ(built.status, BUILD_UNSUPPORTED);
      continue;
    }
    if (key == CUSTOM_KEY42) {
      EXPECT_EQ(built.status, BUILD_UNSUPPORTED);
      continue;
    }
    ASSERT_EQ(built.status, BUILD_OK);
    ASSERT_EQ(built.length, length);
    const Bytes bytes = Prefix(built);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 3), (Bytes{0x1D, 0x28, 0x45}));
    EXPECT_EQ(bytes[3] | bytes[4] << 8, static_cast<int>(length) - 5);
    if (length == 7) {
      EXPECT_EQ(bytes[5], 0x06);  // a value request
    }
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
