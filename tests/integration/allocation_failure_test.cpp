// Every allocation of every operation is made to fail in turn: the operation
// answers -45 and nothing it obtained is kept.
#include <functional>

#include "export_fixture.h"

namespace prncfg::test {
namespace {

struct Operation {
  const char* name;
  std::function<int32_t(EngineHandle)> run;
};

const Operation kOperations[] = {
    {"read three switches",
     [](EngineHandle engine) {
       MemorySwitchRecord records[3] = {{1, {}}, {2, {}}, {3, {}}};
       return GetMemorySwitchSettings(engine, 3, records);
     }},
    {"write three switches",
     [](EngineHandle engine) {
       MemorySwitchRecord records[3] = {{1, {1}}, {2, {0}}, {3, {2}}};
       return SetMemorySwitchSettings(engine, 3, records);
     }},
    {"read all settings",
     [](EngineHandle engine) {
       PrinterSetting setting{};
       setting.selectMask = PRNCFG_SELECT_ALL;
       return GetPrinterSetting(engine, &setting);
     }},
    {"write all settings",
     [](EngineHandle engine) {
       PrinterSetting setting{};
       setting.selectMask = PRNCFG_SELECT_ALL;
       return SetPrinterSetting(engine, &setting);
     }},
};

// Runs `operation` on a fresh engine with allocation `failing` refused (0:
// none); returns its result and the number of allocations it made.
std::pair<int32_t, int> RunWithFailure(const Operation& operation, int failing) {
  PrinterRig rig;
  EXPECT_NE(rig.engine, nullptr);
  EXPECT_EQ(rig.registered, PRNCFG_OK);
  const int before = rig.platform.allocations();
  rig.platform.FailAllocation(failing);
  const int32_t result = operation.run(rig.engine);
  const int made = rig.platform.allocations() - before;
  // At most the engine and the reply it keeps are still held.
  EXPECT_LE(rig.platform.liveBlocks(), 2);
  Finalize(&rig.engine);
  EXPECT_EQ(rig.platform.liveBlocks(), 0);
  return {result, made};
}

TEST(AllocationFailure, EveryAllocationOfEveryOperation) {
  for (const Operation& operation : kOperations) {
    SCOPED_TRACE(operation.name);
    const auto [result, allocations] = RunWithFailure(operation, 0);
    ASSERT_EQ(result, PRNCFG_OK);
    ASSERT_GT(allocations, 0);
    for (int failing = 1; failing <= allocations; ++failing) {
      SCOPED_TRACE(failing);
      EXPECT_EQ(RunWithFailure(operation, failing).first, PRNCFG_ERR_MEMORY);
    }
  }
}

}  // namespace
}  // namespace prncfg::test
