// What the port and the caller hand the library is believed only as far as
// it can be: a read that reports more bytes than it stored, and a record
// count larger than any set command, never make a result depend on memory
// nobody wrote.
#include <cstring>
#include <memory>

#include "export_fixture.h"

namespace prncfg::test {
namespace {

// A switch reply with all eight state digits 1 and no closing NUL.
const Bytes kUnclosedReply = {0x37, 0x21, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31};

struct ReadOutcome {
  int32_t result;
  Bytes bits;
};

// One switch read whose reply arrives as `reads`, on a platform that fills
// every new block with `fill` (-1: as the allocator leaves it).
ReadOutcome ReadWith(const std::vector<ReadStep>& reads, int fill) {
  PrinterRig rig;
  rig.printer.Faults().silent = true;  // only the scripted reads answer
  rig.platform.FillNewBlocks(fill);
  for (const ReadStep& step : reads) rig.port.QueueRead(step);
  MemorySwitchRecord record{5, {9, 9, 9, 9, 9, 9, 9, 9}};
  const int32_t result = GetMemorySwitchSettings(rig.engine, 1, &record);
  return {result, Bytes(record.bits, record.bits + 8)};
}

TEST(UnwrittenReadBytes, NeverDecideTheResult) {
  struct Case {
    const char* name;
    std::vector<ReadStep> reads;
  };
  const Case cases[] = {
      {"ten bytes stored, the whole block reported", {{PRNCFG_PORT_OK, kUnclosedReply, 128}}},
      // The first read fills the block; the second stores less than it
      // reports, so what it did not write is left over from the first.
      {"a full read, then ten bytes stored and the whole block reported",
       {{PRNCFG_PORT_OK, Bytes(128, 0x55), std::nullopt}, {PRNCFG_PORT_OK, kUnclosedReply, 128}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadOutcome plain = ReadWith(c.reads, -1);
    // The bytes the port did not store count as zero: the reply is closed
    // by the first of them.
    EXPECT_EQ(plain.result, PRNCFG_OK);
    EXPECT_EQ(plain.bits, Bytes(8, 1));
    for (int fill : {0x00, 0x01, 0x37, 0xA5, 0xFF}) {
      SCOPED_TRACE(fill);
      const ReadOutcome filled = ReadWith(c.reads, fill);
      EXPECT_EQ(filled.result, plain.result);
      EXPECT_EQ(filled.bits, plain.bits);
    }
  }
}

using OversizedSet = ExportTest;

// A count above the largest set command is refused before anything is
// obtained and before any record is read: the caller's one-record array is
// never read past (AddressSanitizer sees the heap array's end), and no
// allocation of 2 * (6 + 9 * count) bytes is attempted.
TEST_F(OversizedSet, RefusedBeforeTheRecordsAreTouched) {
  for (int32_t count : {PRNCFG_MAX_SET_RECORDS + 1, 8000, INT32_MAX}) {
    SCOPED_TRACE(count);
    progress.clear();
    port.ClearCalls();
    auto record = std::make_unique<MemorySwitchRecord>(MemorySwitchRecord{1, {1}});
    const int allocationsBefore = platform.allocations();

    EXPECT_EQ(SetMemorySwitchSettings(engine, count, record.get()), -9992);
    EXPECT_EQ(platform.allocations(), allocationsBefore);
    EXPECT_EQ(progress, (std::vector<int>{0, 20}));
    EXPECT_EQ(port.CallLetters(), "");
    EXPECT_TRUE(printer.Log().empty());
  }
}

}  // namespace
}  // namespace prncfg::test
