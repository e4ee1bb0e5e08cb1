// Creating and destroying engines, the null-handle answers of every export,
// and the progress callback's registration.
#include <atomic>
#include <thread>

#include "export_fixture.h"

namespace prncfg::test {
namespace {

TEST(Lifecycle, InitializeAndFinalize) {
  FakePlatform platform;
  ScriptedPort port;
  EXPECT_EQ(Initialize(nullptr), nullptr);

  EngineHandle engine = Initialize(port.port());
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(port.CallLetters(), "");  // the record is not looked at
  Finalize(&engine);
  EXPECT_EQ(engine, nullptr);
  Finalize(&engine);  // a variable holding null: nothing happens
  Finalize(nullptr);
  EXPECT_EQ(port.CallLetters(), "");
  EXPECT_EQ(platform.liveBlocks(), 0);

  platform.FailAllocation(1);
  EXPECT_EQ(Initialize(port.port()), nullptr);
  EXPECT_EQ(platform.liveBlocks(), 0);
}

TEST(Lifecycle, EnginesAreIndependent) {
  FakePlatform platform;
  ScriptedPort port;
  PrinterOnPort printer(port);
  printer.SetSwitch(3, 0x81);
  EngineHandle first = Initialize(port.port());
  EngineHandle second = Initialize(port.port());
  std::vector<int> firstReports;
  ASSERT_EQ(RegisterCallback(first, &PrinterRig::Record, &firstReports), PRNCFG_OK);
  MemorySwitchRecord record{3, {}};
  EXPECT_EQ(GetMemorySwitchSettings(second, 1, &record), PRNCFG_OK);
  EXPECT_TRUE(firstReports.empty());
  EXPECT_EQ(record.bits[0], 1);
  EXPECT_EQ(record.bits[7], 1);
  Finalize(&first);
  Finalize(&second);
  EXPECT_EQ(platform.liveBlocks(), 0);  // the reply held by the second engine went with it
}

TEST(Lifecycle, ClosedPortFailsEveryPrinterOperation) {
  FakePlatform platform;
  ScriptedPort port;
  port.SetHandle(0);
  EngineHandle engine = Initialize(port.port());
  ASSERT_NE(engine, nullptr);
  MemorySwitchRecord record{1, {}};
  PrinterSetting setting{};
  setting.selectMask = PRNCFG_SELECT_ALL;
  EXPECT_EQ(GetMemorySwitchSettings(engine, 1, &record), -9999);
  EXPECT_EQ(SetMemorySwitchSettings(engine, 1, &record), -9999);
  EXPECT_EQ(GetPrinterSetting(engine, &setting), -9999);
  EXPECT_EQ(SetPrinterSetting(engine, &setting), -9999);
  EXPECT_EQ(port.CallLetters(), "");
  Finalize(&engine);
}

TEST_F(ExportTest, NullHandleIsRefusedWithoutTraffic) {
  MemorySwitchRecord record{1, {}};
  PrinterSetting setting{};
  setting.selectMask = PRNCFG_SELECT_ALL;
  EXPECT_EQ(RegisterCallback(nullptr, &PrinterRig::Record, &progress), -9998);
  EXPECT_EQ(UnregisterCallback(nullptr), -9998);
  EXPECT_EQ(GetMemorySwitchSettings(nullptr, 1, &record), -9998);
  EXPECT_EQ(SetMemorySwitchSettings(nullptr, 1, &record), -9998);
  EXPECT_EQ(GetPrinterSetting(nullptr, &setting), -9998);
  EXPECT_EQ(SetPrinterSetting(nullptr, &setting), -9998);
  EXPECT_EQ(port.CallLetters(), "");
  EXPECT_TRUE(progress.empty());
}

TEST_F(ExportTest, RegistrationRules) {
  std::vector<int> other;
  EXPECT_EQ(RegisterCallback(engine, nullptr, &other), -9998);
  EXPECT_EQ(RegisterCallback(engine, &PrinterRig::Record, nullptr), -9998);
  MemorySwitchRecord record{1, {}};
  ASSERT_EQ(GetMemorySwitchSettings(engine, 1, &record), PRNCFG_OK);
  // The refused registrations left the first one in force.
  EXPECT_EQ(progress, (std::vector<int>{0, 0, 100}));

  // A new registration replaces callback and context together.
  ASSERT_EQ(RegisterCallback(engine, &PrinterRig::Record, &other), PRNCFG_OK);
  ASSERT_EQ(GetMemorySwitchSettings(engine, 1, &record), PRNCFG_OK);
  EXPECT_EQ(other, (std::vector<int>{0, 0, 100}));
  EXPECT_EQ(progress.size(), 3u);
}

TEST_F(ExportTest, UnregisteredCallbackChangesNothingElse) {
  MemorySwitchRecord records[2] = {{1, {}}, {2, {}}};
  ASSERT_EQ(GetMemorySwitchSettings(engine, 2, records), PRNCFG_OK);
  const Bytes withCallback = port.sent();
  port.ClearCalls();
  progress.clear();

  EXPECT_EQ(UnregisterCallback(engine), PRNCFG_OK);
  EXPECT_EQ(UnregisterCallback(engine), PRNCFG_OK);
  ASSERT_EQ(GetMemorySwitchSettings(engine, 2, records), PRNCFG_OK);
  EXPECT_EQ(port.sent(), withCallback);
  EXPECT_TRUE(progress.empty());
}

// Callback and context change together: a report never pairs one callback
// with the other's context, even while another thread keeps re-registering.
struct Tagged {
  int tag;
  std::atomic<int> mismatches{0};
  std::atomic<int> calls{0};
};

template <int kTag>
int32_t Tag(int32_t, void* context) {
  auto* tagged = static_cast<Tagged*>(context);
  tagged->calls++;
  if (tagged->tag != kTag) tagged->mismatches++;
  return 0;
}

TEST_F(ExportTest, RegistrationFromAnotherThreadIsNeverSeenHalfDone) {
  Tagged one{1}, two{2};
  std::atomic<bool> stop{false};
  std::atomic<bool> started{false};
  std::thread registrar([&] {
    while (!stop) {
      started = true;
      RegisterCallback(engine, &Tag<1>, &one);
      RegisterCallback(engine, &Tag<2>, &two);
    }
  });
  while (!started) std::this_thread::yield();
  std::vector<MemorySwitchRecord> records(50, MemorySwitchRecord{1, {}});
  for (int round = 0; round < 5000 && (one.calls < 200 || two.calls < 200); ++round) {
    ASSERT_EQ(GetMemorySwitchSettings(engine, 50, records.data()), PRNCFG_OK);
  }
  stop = true;
  registrar.join();
  EXPECT_GT(one.calls, 0);
  EXPECT_GT(two.calls, 0);
  EXPECT_EQ(one.mismatches + two.mismatches, 0);
}

}  // namespace
}  // namespace prncfg::test
