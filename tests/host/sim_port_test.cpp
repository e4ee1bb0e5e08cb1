// The sim: port, the in-process virtual printer: its query's faults, busy
// writes, the trace and paced replies.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "port_test_support.h"
#include "ports/sim_connection.h"

namespace prncfg::host::port_test {
namespace {

TEST(SimPort, QueryOptionsReachThePrinter) {
  auto connection = OpenConnection(
      "sim:?switches=12&busy=2&baud=9600&chunk=3&chunk-gap-ms=4&garble=no-nul&noack&silent&"
      "ignore-set",
      {});
  auto* sim = dynamic_cast<SimConnection*>(connection.get());
  ASSERT_NE(sim, nullptr);
  const SimFaults& faults = sim->Printer().Faults();
  EXPECT_EQ(sim->Printer().SwitchCount(), 12);
  EXPECT_EQ(faults.busyWrites, 2);
  EXPECT_EQ(faults.baud, 9600u);
  EXPECT_EQ(faults.chunk, 3u);
  EXPECT_EQ(faults.chunkGapMs, 4);
  EXPECT_EQ(faults.garble, GarbleMode::kNoNul);
  EXPECT_TRUE(faults.noAck);
  EXPECT_TRUE(faults.silent);
  EXPECT_TRUE(faults.ignoreSet);
  EXPECT_EQ(sim->Printer().StateFile(), "");
  auto plain = OpenConnection("sim:", {});
  EXPECT_EQ(dynamic_cast<SimConnection&>(*plain).Printer().SwitchCount(), 8);
}

// A spell of two busy writes that take nothing, then a write that takes
// everything and is answered.
void ExpectBusyTwiceThenTaken(Connection& connection) {
  uint32_t written = 99;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(connection.Write(kReadSwitch1.data(), 7, &written), PRNCFG_PORT_BUSY);
    EXPECT_EQ(written, 0u);
  }
  EXPECT_EQ(connection.Write(kReadSwitch1.data(), 7, &written), PRNCFG_PORT_OK);
  EXPECT_EQ(written, 7u);
  EXPECT_EQ(CollectReply(connection).bytes, SwitchReply("00000000"));
}

TEST(SimPort, BusyWritesAcceptNothingThenEverything) {
  ExpectBusyTwiceThenTaken(*OpenConnection("sim:?busy=2", {}));
}

// The spell starts at the printer's first acknowledgement of user setting
// mode: the enter command itself is taken, the writes after it are not.
TEST(SimPort, BusyAfterEnterStartsWithTheAcknowledgement) {
  auto connection = OpenConnection("sim:?busy-after-enter=2", {});
  WriteAll(*connection, kReadSwitch1);
  EXPECT_EQ(CollectReply(*connection).bytes, SwitchReply("00000000"));
  WriteAll(*connection, kEnter);
  EXPECT_EQ(CollectReply(*connection).bytes, kAck);
  ExpectBusyTwiceThenTaken(*connection);
  // Entering again starts no second spell.
  WriteAll(*connection, kEnter);
  EXPECT_EQ(CollectReply(*connection).bytes, kAck);
  uint32_t written = 0;
  EXPECT_EQ(connection->Write(kReadSwitch1.data(), 7, &written), PRNCFG_PORT_OK);
}

TEST(SimPort, TraceSeesEveryChunkBothWays) {
  std::vector<std::pair<TraceDirection, Bytes>> seen;
  ConnectionOptions options;
  options.trace = [&](TraceDirection direction, const uint8_t* bytes, size_t count) {
    seen.emplace_back(direction, Bytes(bytes, bytes + count));
  };
  auto connection = OpenConnection("sim:?chunk=6", options);
  WriteAll(*connection, kReadSwitch1);
  const Reply reply = CollectReply(*connection);
  ASSERT_EQ(reply.bytes, SwitchReply("00000000"));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(TraceDirection::kSent, kReadSwitch1));
  EXPECT_EQ(seen[1].first, TraceDirection::kReceived);
  EXPECT_EQ(seen[1].second.size(), 6u);
  EXPECT_EQ(seen[2].second.size(), 5u);
}

TEST(SimPort, PacedReplyArrivesInFewReadsAndStaleRepliesAreDiscarded) {
  auto connection = OpenConnection("sim:?baud=9600", WithTimeout(1000));
  WriteAll(*connection, kReadSwitch1);
  const auto start = Clock::now();
  const Reply reply = CollectReply(*connection);
  EXPECT_EQ(reply.bytes, SwitchReply("00000000"));
  EXPECT_LE(reply.reads, 3);
  // Eleven characters at 9600 baud take 11.5 ms on the line.
  EXPECT_GE(Clock::now() - start, std::chrono::microseconds(11000));

  WriteAll(*connection, kReadSwitch1);
  connection->DiscardInput();
  const Reply nothing = CollectReply(*connection);
  EXPECT_TRUE(nothing.bytes.empty());
}

}  // namespace
}  // namespace prncfg::host::port_test
