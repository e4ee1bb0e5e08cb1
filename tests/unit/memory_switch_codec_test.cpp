// Switch records on the wire: digits, the switch request, the set command and
// the parser of the switch-state reply.
#include "commands/memory_switch_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace prncfg {
namespace {

using Bytes = std::vector<uint8_t>;

MemorySwitchRecord WithBits(uint8_t number, std::initializer_list<uint8_t> bits1to8) {
  MemorySwitchRecord record{number, {}};
  std::copy(bits1to8.begin(), bits1to8.end(), record.bits);
  return record;
}

TEST(SwitchDigits, EncodeMapsValuesToDigits) {
  const MemorySwitchRecord source = WithBits(9, {0, 1, 2, 3, 255, 1, 0, 2});
  MemorySwitchRecord encoded{0x77, {}};
  EncodeSwitchBits(source, encoded);
  EXPECT_EQ(encoded.number, 0x77);  // the number is the caller's to copy
  EXPECT_EQ(Bytes(encoded.bits, encoded.bits + 8),
            (Bytes{0x30, 0x31, 0x32, 0x30, 0x30, 0x31, 0x30, 0x32}));
}

TEST(SwitchDigits, DecodeMapsDigitsToBits) {
  const MemorySwitchRecord source = WithBits(0, {0x30, 0x31, 0x32, 0x00, 0x31, 0xFF, 0x01, 0x31});
  MemorySwitchRecord decoded{5, {9, 9, 9, 9, 9, 9, 9, 9}};
  DecodeSwitchBits(source, decoded);
  EXPECT_EQ(decoded.number, 5);
  EXPECT_EQ(Bytes(decoded.bits, decoded.bits + 8), (Bytes{0, 1, 0, 0, 1, 0, 0, 1}));
}

TEST(SwitchRequest, BytesAndStatuses) {
  uint8_t buffer[8] = {};
  uint32_t length = 7;
  ASSERT_EQ(BuildReadSwitchCommand(5, buffer, &length), BUILD_OK);
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(Bytes(buffer, buffer + 8), (Bytes{0x1D, 0x28, 0x45, 0x02, 0x00, 0x04, 0x05, 0x00}));

  length = 7;
  ASSERT_EQ(BuildReadSwitchCommand(255, buffer, &length), BUILD_OK);
  EXPECT_EQ(buffer[6], 0xFF);

  length = 6;
  EXPECT_EQ(BuildReadSwitchCommand(5, buffer, &length), BUILD_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 6u);
  length = 7;
  EXPECT_EQ(BuildReadSwitchCommand(0, buffer, &length), BUILD_BAD_ARGUMENT);
  EXPECT_EQ(BuildReadSwitchCommand(5, nullptr, &length), BUILD_BAD_ARGUMENT);
  EXPECT_EQ(BuildReadSwitchCommand(5, buffer, nullptr), BUILD_BAD_ARGUMENT);
}

struct SetCommand {
  BuildStatus status;
  uint32_t length;
  Bytes bytes;
};

SetCommand BuildSet(const std::vector<MemorySwitchRecord>& list, uint32_t room) {
  SetCommand out{0, room, Bytes(std::max<uint32_t>(room, 1), 0xAA)};
  out.status = BuildWriteSwitchesCommand({list.data(), list.size()}, out.bytes.data(), &out.length);
  return out;
}

TEST(SetCommand, OneRecordBitEightFirst) {
  const std::vector<MemorySwitchRecord> list = {
      WithBits(8, {0x31, 0x30, 0x32, 0x30, 0x30, 0x30, 0x30, 0x31})};
  const SetCommand set = BuildSet(list, 15);
  ASSERT_EQ(set.status, BUILD_OK);
  EXPECT_EQ(set.length, 15u);
  EXPECT_EQ(set.bytes, (Bytes{0x1D, 0x28, 0x45, 0x0A, 0x00, 0x03, 0x08, 0x31, 0x30, 0x30, 0x30,
                              0x30, 0x32, 0x30, 0x31}));
}

TEST(SetCommand, CountFieldAndSizeLimits) {
  const MemorySwitchRecord digits = WithBits(1, {0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30});
  const SetCommand two = BuildSet({digits, WithBits(0, {})}, 24);
  ASSERT_EQ(two.status, BUILD_OK);
  EXPECT_EQ(two.length, 24u);
  EXPECT_EQ(two.bytes[3], 0x13);
  EXPECT_EQ(two.bytes[4], 0x00);
  EXPECT_EQ(two.bytes[15], 0x00);  // switch number 0 is copied as it stands

  const std::vector<MemorySwitchRecord> most(PRNCFG_MAX_SET_RECORDS, digits);
  const SetCommand largest = BuildSet(most, 65535);
  ASSERT_EQ(largest.status, BUILD_OK);
  EXPECT_EQ(largest.length, 65535u);
  EXPECT_EQ(largest.bytes[3], 0xFA);
  EXPECT_EQ(largest.bytes[4], 0xFF);
  EXPECT_EQ(largest.bytes[65535 - 9], 0x01);

  const std::vector<MemorySwitchRecord> tooMany(PRNCFG_MAX_SET_RECORDS + 1, digits);
  EXPECT_EQ(BuildSet(tooMany, 70000).status, BUILD_TOO_MANY_RECORDS);
  EXPECT_EQ(BuildSet(tooMany, 0).status, BUILD_TOO_MANY_RECORDS);

  const SetCommand shortRoom = BuildSet({digits, digits}, 23);
  EXPECT_EQ(shortRoom.status, BUILD_BUFFER_TOO_SMALL);
  EXPECT_EQ(shortRoom.length, 23u);
  EXPECT_EQ(shortRoom.bytes, Bytes(23, 0xAA));

  EXPECT_EQ(BuildSet({}, 100).status, BUILD_BAD_ARGUMENT);
  uint32_t length = 100;
  EXPECT_EQ(BuildWriteSwitchesCommand({&digits, 1}, nullptr, &length), BUILD_BAD_ARGUMENT);
}

struct ParseCase {
  const char* name;
  Bytes bytes;
  int32_t count;  // -1: bytes.size()
  BuildStatus expected;
};

const Bytes kReply = {0x37, 0x21, 0x31, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x00};

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(SwitchReply, AcceptedAndRejected) {
  Bytes unclosed = kReply;
  unclosed.back() = 0x20;
  const ParseCase cases[] = {
      {"exact reply", kReply, -1, BUILD_OK},
      {"one byte short", kReply, 10, BUILD_REPLY_INVALID},
      {"after other bytes", Join({0x00, 0x41}, kReply), -1, BUILD_OK},
      {"trailing bytes ignored", Join(kReply, {0x55, 0x66}), -1, BUILD_OK},
      {"no closing NUL", unclosed, -1, BUILD_REPLY_INVALID},
      {"first reply unclosed, second complete", Join(unclosed, kReply), -1, BUILD_REPLY_INVALID},
      {"no 37 21", Bytes{0x37, 0x20, 0x31, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x00}, -1,
       BUILD_REPLY_INVALID},
      {"count 0", kReply, 0, BUILD_BAD_ARGUMENT},
      {"negative count", kReply, -3, BUILD_BAD_ARGUMENT},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySwitchRecord record{42, {}};
    const int32_t count = c.count == -1 ? static_cast<int32_t>(c.bytes.size()) : c.count;
    EXPECT_EQ(ParseSwitchResponse(c.bytes.data(), count, &record), c.expected);
    EXPECT_EQ(record.number, 42);
    if (c.expected == BUILD_OK) {
      // The first digit is bit 8, stored in the last byte.
      EXPECT_EQ(Bytes(record.bits, record.bits + 8),
                (Bytes{0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x31}));
      MemorySwitchRecord bits{42, {}};
      DecodeSwitchBits(record, bits);
      EXPECT_EQ(Bytes(bits.bits, bits.bits + 8), (Bytes{0, 0, 0, 0, 0, 0, 0, 1}));
    }
  }
  EXPECT_EQ(ParseSwitchResponse(kReply.data(), 11, nullptr), BUILD_BAD_ARGUMENT);
}

}  // namespace
}  // namespace prncfg
