// The library's own cost of reading and writing memory switches, against a
// port that answers at once, with the heap allocations made per call.
#include <benchmark/benchmark.h>
#include <prncfg.h>

#include <cstring>
#include <vector>

#include "fake_platform.h"

namespace {

// A printer that answers the moment it is asked: the enter command with its
// acknowledgement, a switch request with a fixed state.
class InstantPrinter {
 public:
  InstantPrinter() {
    current = this;
    port_.handle = 1;
    port_.read = [](uint8_t* buffer, uint32_t, uint32_t* received, uint32_t) {
      *received = current->pending_;
      std::memcpy(buffer, current->reply_, current->pending_);
      current->pending_ = 0;
      return PortStatus{PRNCFG_PORT_OK};
    };
    port_.write = [](const uint8_t* buffer, uint32_t size, uint32_t* written, uint32_t) {
      current->Answer(buffer, size);
      *written = size;
      return PortStatus{PRNCFG_PORT_OK};
    };
    port_.writeCheck = [] { return PortStatus{PRNCFG_PORT_OK}; };
    port_.prepareHook = [] { return PortStatus{PRNCFG_PORT_OK}; };
  }
  PortInterface* port() { return &port_; }

 private:
  void Answer(const uint8_t* command, uint32_t size) {
    static constexpr uint8_t kAck[] = {0x37, 0x20, 0x00};
    static constexpr uint8_t kState[] = {0x37, 0x21, 0x31, 0x30, 0x30, 0x31,
                                         0x30, 0x30, 0x30, 0x31, 0x00};
    if (size < 6 || command[0] != 0x1D) return;
    if (command[5] == 0x01) Queue(kAck, sizeof kAck);
    if (command[5] == 0x04) Queue(kState, sizeof kState);
  }
  void Queue(const uint8_t* bytes, uint32_t count) {
    std::memcpy(reply_, bytes, count);
    pending_ = count;
  }

  static thread_local InstantPrinter* current;
  PortInterface port_{};
  uint8_t reply_[16] = {};
  uint32_t pending_ = 0;
};

thread_local InstantPrinter* InstantPrinter::current = nullptr;

// Heap allocations per call, and time per switch or record as `perItem`.
void ReportCounters(benchmark::State& state, const prncfg::test::FakePlatform& platform,
                    int allocationsBefore, const char* perItem, int32_t items) {
  state.counters["allocs/call"] =
      benchmark::Counter(static_cast<double>(platform.allocations() - allocationsBefore),
                         benchmark::Counter::kAvgIterations);
  state.counters[perItem] =
      benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_ReadSwitches(benchmark::State& state) {
  prncfg::test::FakePlatform platform;
  InstantPrinter printer;
  EngineHandle engine = Initialize(printer.port());
  const auto count = static_cast<int32_t>(state.range(0));
  std::vector<MemorySwitchRecord> records(count);
  for (int32_t i = 0; i < count; ++i) records[i].number = static_cast<uint8_t>(i + 1);
  const int before = platform.allocations();
  for (auto _ : state) {
    if (GetMemorySwitchSettings(engine, count, records.data()) != PRNCFG_OK) {
      state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(records.data());
  }
  ReportCounters(state, platform, before, "per switch", count);
  Finalize(&engine);
}
BENCHMARK(BM_ReadSwitches)->Arg(8);

void BM_WriteSwitches(benchmark::State& state) {
  prncfg::test::FakePlatform platform;
  InstantPrinter printer;
  EngineHandle engine = Initialize(printer.port());
  const auto count = static_cast<int32_t>(state.range(0));
  std::vector<MemorySwitchRecord> records(count);
  for (int32_t i = 0; i < count; ++i) {
    records[i].number = static_cast<uint8_t>(i % 255 + 1);
    for (int b = 0; b < 8; ++b) records[i].bits[b] = static_cast<uint8_t>((i + b) % 3);
  }
  const int before = platform.allocations();
  for (auto _ : state) {
    if (SetMemorySwitchSettings(engine, count, records.data()) != PRNCFG_OK) {
      state.SkipWithError("write failed");
    }
  }
  ReportCounters(state, platform, before, "per record", count);
  Finalize(&engine);
}
BENCHMARK(BM_WriteSwitches)->Arg(1)->Arg(100)->Arg(PRNCFG_MAX_SET_RECORDS);

}  // namespace

BENCHMARK_MAIN();
