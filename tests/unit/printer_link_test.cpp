// Transmission and reception through the host's port: whole commands with the
// busy rules, replies collected read by read, and the preparation command.
#include <gtest/gtest.h>

#include <vector>

#include "commands/printer_control_commands.h"
#include "engine/base_engine.h"
#include "fake_platform.h"
#include "scripted_port.h"

namespace prncfg {
namespace {

using test::Bytes;
using test::FakePlatform;
using test::kAck;
using test::kPrepare;
using test::ReadStep;
using test::ScriptedPort;
using test::WriteStep;

constexpr PortStatus kBusy = PRNCFG_PORT_BUSY;
constexpr PortStatus kOk = PRNCFG_PORT_OK;
constexpr PortStatus kNoData = PRNCFG_PORT_NO_DATA;

// A link over a fresh scripted port, on a fresh fake platform.
struct Link {
  Bytes Response() const {
    return Bytes(engine.Response(), engine.Response() + engine.ResponseLength());
  }

  FakePlatform platform;
  ScriptedPort port;
  CBaseEngine engine{port.port()};
};

class PrinterLink : public testing::Test, protected Link {};

struct SendCase {
  const char* name;
  uint32_t length;
  std::vector<WriteStep> writes;
  ResultCode result;
  std::vector<uint32_t> offered;
  int pauses;
};

const SendCase kSendCases[] = {
    {"accepted at once", 10, {}, 1, {10}, 0},
    {"six busy answers with nothing accepted",
     10,
     std::vector<WriteStep>(6, {kBusy, 0}),
     -50,
     {10, 10, 10, 10, 10, 10},
     5},
    {"five busy answers then everything",
     10,
     {{kBusy, 0}, {kBusy, 0}, {kBusy, 0}, {kBusy, 0}, {kBusy, 0}, {kOk, 10}},
     1,
     {10, 10, 10, 10, 10, 10},
     5},
    {"busy with part accepted, then the rest", 10, {{kBusy, 3}, {kOk, 7}}, 1, {10, 7}, 1},
    {"sixth busy answer finishes the buffer",
     10,
     {{kBusy, 0}, {kBusy, 0}, {kBusy, 0}, {kBusy, 0}, {kBusy, 0}, {kBusy, 10}},
     1,
     {10, 10, 10, 10, 10, 10},
     5},
    {"partial progress resets the busy run",
     10,
     {{kBusy, 0},
      {kOk, 2},
      {kBusy, 0},
      {kOk, 2},
      {kBusy, 0},
      {kOk, 2},
      {kBusy, 0},
      {kBusy, 0},
      {kBusy, 0},
      {kBusy, 0},
      {kBusy, 0},
      {kOk, 2},
      {kBusy, 2}},
     1,
     {10, 10, 8, 8, 6, 6, 4, 4, 4, 4, 4, 4, 2},
     8},
    {"error status with everything accepted", 10, {{PRNCFG_PORT_IO_ERROR, 10}}, -60, {10}, 0},
    {"unknown status", 10, {{0x12345678, 0}}, -9999, {10}, 0},
    {"status 0 and nothing accepted is retried at once",
     4,
     {{kOk, 0}, {kOk, 0}, {kOk, 4}},
     1,
     {4, 4, 4},
     0},
    // The port claims more than it was offered: it has taken what it was offered.
    {"over-reported count", 10, {{kBusy, 4}, {kOk, 50}}, 1, {10, 6}, 1},
    // Writes that accept nothing end the transmission after a fixed number,
    // whatever mix of answers they give.
    {"endless status 0 with nothing accepted", 5, std::vector<WriteStep>(40, {kOk, 0}), -50,
     std::vector<uint32_t>(PRNCFG_MAX_IDLE_WRITES, 5), 0},
    {"busy and status 0 in turn, nothing accepted", 5,
     [] {
       std::vector<WriteStep> steps;
       for (int i = 0; i < 20; ++i)
         steps.push_back(i % 2 == 0 ? WriteStep{kBusy, 0} : WriteStep{kOk, 0});
       return steps;
     }(),
     -50, std::vector<uint32_t>(PRNCFG_MAX_IDLE_WRITES, 5), PRNCFG_MAX_IDLE_WRITES / 2},
};

TEST_F(PrinterLink, SendAllScenarios) {
  for (const SendCase& c : kSendCases) {
    SCOPED_TRACE(c.name);
    Link fresh;
    for (const WriteStep& step : c.writes) fresh.port.QueueWrite(step);
    Bytes data(c.length);
    for (uint32_t i = 0; i < c.length; ++i) data[i] = static_cast<uint8_t>(i);
    uint32_t sentCount = 0xDEAD;

    EXPECT_EQ(fresh.engine.SendAll(c.length, data.data(), &sentCount), c.result);
    std::vector<uint32_t> offered;
    int pausesSoFar = 0;
    for (const auto& call : fresh.port.calls()) {
      if (call.kind == test::PortCall::kWrite) {
        // The pause after a busy answer comes before the next write, not after it.
        const size_t previous = offered.size() - 1;
        const bool afterBusy =
            !offered.empty() && previous < c.writes.size() && c.writes[previous].status == kBusy;
        EXPECT_EQ(call.pausesBefore, pausesSoFar + (afterBusy ? 1 : 0))
            << "write " << offered.size();
        pausesSoFar = call.pausesBefore;
        offered.push_back(call.size);
        EXPECT_EQ(call.timeout, PRNCFG_TIMEOUT_INFINITE);
        // Every write offers the bytes behind those already accepted.
        EXPECT_EQ(call.offered, Bytes(data.end() - call.size, data.end()));
      }
    }
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(fresh.port.CallLetters()[0], 'C');
    EXPECT_EQ(fresh.port.count(test::PortCall::kWriteCheck), 1);
    EXPECT_EQ(fresh.platform.pauses(), c.pauses);
    EXPECT_EQ(sentCount, c.result == 1 ? c.length : 0xDEAD);
  }
}

TEST_F(PrinterLink, SendAllRefusesBeforeCallingThePort) {
  uint8_t data[3] = {1, 0, 2};
  uint32_t sentCount = 0;
  EXPECT_EQ(engine.SendAll(3, nullptr, &sentCount), -9998);
  EXPECT_EQ(engine.SendAll(0, data, &sentCount), -9998);
  EXPECT_EQ(engine.SendAll(3, data, nullptr), -9998);
  port.SetWriteCheckStatus(PRNCFG_PORT_DISCONNECTED);
  EXPECT_EQ(engine.SendAll(3, data, &sentCount), -60);
  EXPECT_EQ(port.CallLetters(), "C");
  port.SetHandle(0);
  EXPECT_EQ(engine.SendAll(3, data, &sentCount), -9999);
  EXPECT_EQ(port.CallLetters(), "C");

  for (auto clear : {+[](PortInterface& p) { p.write = nullptr; },
                     +[](PortInterface& p) { p.writeCheck = nullptr; }}) {
    ScriptedPort scripted;
    PortInterface record = *scripted.port();
    clear(record);
    CBaseEngine link(&record);
    EXPECT_EQ(link.SendAll(3, data, &sentCount), -9998);
    EXPECT_EQ(scripted.CallLetters(), "");
  }
}

TEST_F(PrinterLink, HandleClosedBetweenWrites) {
  port.QueueWrite({kBusy, 2});
  port.afterWrite = [this] { port.SetHandle(0); };
  const Bytes data = {0x10, 0x00, 0x20, 0x00};  // NUL bytes are data like any other
  uint32_t sentCount = 0;
  EXPECT_EQ(engine.SendAll(4, data.data(), &sentCount), -9999);
  EXPECT_EQ(port.CallLetters(), "CW");
  EXPECT_EQ(port.sent(), (Bytes{0x10, 0x00}));
}

struct ReceiveCase {
  const char* name;
  std::vector<ReadStep> reads;
  ResultCode result;
  int readCalls;
  Bytes response;
};

const ReceiveCase kReceiveCases[] = {
    {"three pieces, the last ending in NUL",
     {{kOk, {0x37}, {}}, {kOk, {0x21, 0x31}, {}}, {kOk, {0x30, 0x00}, {}}},
     1,
     3,
     {0x37, 0x21, 0x31, 0x30, 0x00}},
    {"a NUL inside a read does not end the reply",
     {{kOk, {0x41, 0x00, 0x42}, {}}, {kOk, {0x43, 0x00}, {}}},
     1,
     2,
     {0x41, 0x00, 0x42, 0x43, 0x00}},
    {"first read empty with status 0", {{kOk, {}, {}}}, -64, 1, {}},
    {"nothing ever arrives", std::vector<ReadStep>(20, {kNoData, {}, {}}), -64, 16, {}},
    {"bytes with 'nothing more'", {{kNoData, {0x37, 0x20}, {}}}, 1, 1, {0x37, 0x20}},
    {"waits while nothing has arrived",
     {{kNoData, {}, {}}, {kNoData, {}, {}}, {kOk, {0x37, 0x20, 0x00}, {}}},
     1,
     3,
     {0x37, 0x20, 0x00}},
    {"sixteen reads at most", std::vector<ReadStep>(20, {kOk, {0x55}, {}}), 1, 16, Bytes(16, 0x55)},
    {"read error after some bytes",
     {{kOk, {0x37, 0x21}, {}}, {PRNCFG_PORT_IO_ERROR, {0x99}, {}}},
     -60,
     2,
     {0x37, 0x21}},
    {"error status on the first read", {{PRNCFG_PORT_REFUSED_FIRST, {}, {}}}, -50, 1, {}},
};

TEST_F(PrinterLink, ReceiveResponseSequences) {
  for (const ReceiveCase& c : kReceiveCases) {
    SCOPED_TRACE(c.name);
    Link fresh;
    for (const ReadStep& step : c.reads) fresh.port.QueueRead(step);
    EXPECT_EQ(fresh.engine.ReceiveResponse(), c.result);
    EXPECT_EQ(fresh.port.count(test::PortCall::kRead), c.readCalls);
    for (const auto& call : fresh.port.calls()) {
      EXPECT_EQ(call.size, 128u);
      EXPECT_EQ(call.timeout, PRNCFG_TIMEOUT_INFINITE);
    }
    EXPECT_EQ(fresh.Response(), c.response);
    EXPECT_EQ(fresh.engine.Response() == nullptr, c.response.empty());
    // Only the reply itself is still held.
    EXPECT_EQ(fresh.platform.liveBlocks(), c.response.empty() ? 0 : 1);
  }
}

TEST_F(PrinterLink, ReceiveResponseNeverCopiesBeyondItsBlock) {
  port.QueueRead({kOk, Bytes(128, 0x41), 5000});
  port.QueueRead({kOk, {0x00}, {}});
  EXPECT_EQ(engine.ReceiveResponse(), 1);
  EXPECT_EQ(engine.ResponseLength(), 129u);
}

TEST_F(PrinterLink, ReceiveResponseReplacesThePreviousReply) {
  port.QueueReply(kAck);
  ASSERT_EQ(engine.ReceiveResponse(), 1);
  port.SetHandle(0);
  EXPECT_EQ(engine.ReceiveResponse(), -9999);
  EXPECT_EQ(engine.Response(), nullptr);
  EXPECT_EQ(engine.ResponseLength(), 0u);
  EXPECT_EQ(port.count(test::PortCall::kRead), 1);
  EXPECT_EQ(platform.liveBlocks(), 0);
}

TEST_F(PrinterLink, ReceiveResponseAllocationFailures) {
  platform.FailAllocation(1);  // the read block
  port.QueueReply({0x37});
  EXPECT_EQ(engine.ReceiveResponse(), -45);
  EXPECT_EQ(port.count(test::PortCall::kRead), 0);

  // Growing the reply on the second read: what was collected goes too.
  port.ClearCalls();
  port.QueueRead({kOk, {0x37}, {}});
  port.QueueRead({kOk, {0x21}, {}});
  platform.FailAllocation(3);  // block, first piece, second piece
  EXPECT_EQ(engine.ReceiveResponse(), -45);
  EXPECT_EQ(engine.Response(), nullptr);
  EXPECT_EQ(engine.ResponseLength(), 0u);
  EXPECT_EQ(platform.liveBlocks(), 0);
}

TEST_F(PrinterLink, ReceiveResponseWithoutReadFunction) {
  PortInterface record = *port.port();
  record.read = nullptr;
  CBaseEngine link(&record);
  EXPECT_EQ(link.ReceiveResponse(), -9998);
  EXPECT_EQ(port.CallLetters(), "");
}

TEST_F(PrinterLink, PrepareCommand) {
  const COrvPRNCtrl builder;
  EXPECT_EQ(engine.SendPrepareCommand(&builder), 1);
  EXPECT_EQ(port.CallLetters(), "PCW");
  EXPECT_EQ(port.sent(), kPrepare);
  EXPECT_EQ(platform.liveBlocks(), 0);

  port.ClearCalls();
  EXPECT_EQ(engine.SendPrepareCommand(nullptr), -9998);
  platform.FailAllocation(1);
  EXPECT_EQ(engine.SendPrepareCommand(&builder), -45);
  EXPECT_EQ(port.CallLetters(), "P");  // the hook runs before anything can fail

  port.ClearCalls();
  port.SetHandle(0);
  EXPECT_EQ(engine.SendPrepareCommand(&builder), -9999);
  EXPECT_EQ(port.CallLetters(), "");
  EXPECT_EQ(platform.liveBlocks(), 0);
}

TEST_F(PrinterLink, PrepareCommandWithoutHook) {
  PortInterface record = *port.port();
  record.prepareHook = nullptr;
  CBaseEngine link(&record);
  const COrvPRNCtrl builder;
  EXPECT_EQ(link.SendPrepareCommand(&builder), 1);
  EXPECT_EQ(port.CallLetters(), "CW");
}

}  // namespace
}  // namespace prncfg
