// PRNCFG_PORT_MAX_OPEN ports at once, each to its own prncfg-sim process,
// driven by eight threads with an engine per port: every write lands on the
// printer of its port (each printer gets values of its own, read back through
// a fresh connection at the end), and one port more is refused with its code.
// Run under ThreadSanitizer by scripts/test --tsan.
#include <gtest/gtest.h>
#include <prncfg.h>
#include <prncfg_port.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace {

using prncfg::e2e::ChildProcess;
using prncfg::e2e::Spawn;

constexpr int kPorts = PRNCFG_PORT_MAX_OPEN;
constexpr int kThreads = 8;
constexpr int kRounds = 3;

// The value port p holds after round r: a different byte for every port.
uint8_t ValueFor(int p, int round) { return static_cast<uint8_t>(p * 8 + round + 1); }

MemorySwitchRecord SwitchWith(uint8_t number, uint8_t value) {
  MemorySwitchRecord record{};
  record.number = number;
  for (int bit = 0; bit < 8; ++bit) record.bits[bit] = (value >> bit) & 1;
  return record;
}

uint8_t ValueOf(const MemorySwitchRecord& record) {
  uint8_t value = 0;
  for (int bit = 0; bit < 8; ++bit) value |= static_cast<uint8_t>((record.bits[bit] & 1) << bit);
  return value;
}

// Reads switch `number` of the printer behind port; -1 on failure.
int ReadSwitch(EngineHandle engine, uint8_t number) {
  MemorySwitchRecord record{};
  record.number = number;
  return GetMemorySwitchSettings(engine, 1, &record) == PRNCFG_OK ? ValueOf(record) : -1;
}

TEST(PortConcurrency, ThirtyTwoPortsFromEightThreads) {
  std::vector<std::unique_ptr<ChildProcess>> sims;
  std::vector<std::string> uris;
  for (int p = 0; p < kPorts; ++p) {
    Spawn spawn;
    spawn.program = PRNCFG_SIM_PATH;
    spawn.args = {"--tcp", "0"};
    sims.push_back(std::make_unique<ChildProcess>(spawn));
    std::string line;
    ASSERT_TRUE(sims.back()->ReadLine(line, 10000)) << "prncfg-sim " << p << " did not start";
    ASSERT_EQ(line.rfind("listening tcp:", 0), 0u) << line;
    uris.push_back(line.substr(std::string("listening ").size()));
  }

  std::array<PrncfgPort*, kPorts> ports{};
  for (int p = 0; p < kPorts; ++p) {
    char message[256];
    ASSERT_EQ(PrncfgPortOpen(uris[p].c_str(), 2000, &ports[p], message, sizeof message), PRNCFG_OK)
        << uris[p] << ": " << message;
  }
  PrncfgPort* extra = nullptr;
  char message[256];
  EXPECT_EQ(PrncfgPortOpen("sim:", 0, &extra, message, sizeof message), PRNCFG_PORT_ERR_TOO_MANY);
  EXPECT_EQ(extra, nullptr);
  EXPECT_NE(std::string(message).find("close one"), std::string::npos) << message;

  // Thread t drives ports t, t + 8, t + 16 and t + 24, one engine each, the
  // rounds interleaved across its ports.
  std::array<int, kPorts> failures{};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<int> mine;
      for (int p = t; p < kPorts; p += kThreads) mine.push_back(p);
      std::vector<EngineHandle> engines;
      for (int p : mine) engines.push_back(Initialize(PrncfgPortRecord(ports[p])));
      for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < mine.size(); ++i) {
          const int p = mine[i];
          MemorySwitchRecord record = SwitchWith(4, ValueFor(p, round));
          if (engines[i] == nullptr ||
              SetMemorySwitchSettings(engines[i], 1, &record) != PRNCFG_OK ||
              ReadSwitch(engines[i], 4) != ValueFor(p, round)) {
            ++failures[p];
          }
        }
      }
      for (EngineHandle& engine : engines) Finalize(&engine);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int p = 0; p < kPorts; ++p) EXPECT_EQ(failures[p], 0) << "port " << p;

  for (PrncfgPort*& port : ports) PrncfgPortClose(&port);
  // Each printer, reached again through a new connection, holds its own
  // port's last value.
  for (int p = 0; p < kPorts; ++p) {
    SCOPED_TRACE(uris[p]);
    PrncfgPort* port = nullptr;
    ASSERT_EQ(PrncfgPortOpen(uris[p].c_str(), 2000, &port, nullptr, 0), PRNCFG_OK);
    EngineHandle engine = Initialize(PrncfgPortRecord(port));
    EXPECT_EQ(ReadSwitch(engine, 4), ValueFor(p, kRounds - 1));
    Finalize(&engine);
    PrncfgPortClose(&port);
  }
}

}  // namespace
