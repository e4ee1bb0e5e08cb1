// Every port call and every allocation of four whole calls, failed one at a
// time in every way: a read of eight switches, a write of eight, and a
// settings read and write of all sixteen options, against the virtual
// printer. Each run must give the result that fault calls for, which is one
// the header documents; leak nothing; leave the caller's data as the header
// allows; and succeed only when the printer really holds what was written or
// the caller got what the printer holds.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "export_contract.h"
#include "fake_platform.h"
#include "scripted_port.h"

namespace prncfg::test {
namespace {

constexpr int kSwitches = 8;

// What the printer holds before every run: no two switches alike.
constexpr uint8_t kInitial[kSwitches + 1] = {0, 0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};

// The failing statuses of the header, and the result each gives where it
// ends an operation.
struct StatusRow {
  PortStatus status;
  int32_t result;
};
constexpr StatusRow kStatuses[] = {
    {PRNCFG_PORT_NOT_OPEN, -9999},        {PRNCFG_PORT_IO_ERROR, -60},
    {PRNCFG_PORT_DISCONNECTED, -60},      {PRNCFG_PORT_NO_DATA, -64},
    {PRNCFG_PORT_NO_MEMORY, -45},         {PRNCFG_PORT_REFUSED_FIRST, -50},
    {PRNCFG_PORT_REFUSED_FIRST + 1, -50}, {PRNCFG_PORT_BUSY, -50},
    {PRNCFG_PORT_BUSY + 1, -50},          {PRNCFG_PORT_REFUSED_LAST - 1, -50},
    {PRNCFG_PORT_REFUSED_LAST, -50},
};

// How port call k fails.
enum class Way {
  kStatus,      // answers a failing status, with no byte moved
  kNothing,     // a read or write that moves no byte and answers success
  kSilence,     // the printer's replies are lost on the line from here on
  kHandleDrop,  // the call is carried out, then the port closes (handle 0)
};

struct Fault {
  int portCall = -1;  // -1: no port fault
  Way way = Way::kStatus;
  StatusRow status{};
  int allocation = 0;  // 0: no allocation fault; 1: the engine's own block
};

std::string Describe(const Fault& fault, const std::string& letters) {
  if (fault.allocation > 0) return "allocation " + std::to_string(fault.allocation);
  std::string text = "port call " + std::to_string(fault.portCall) + " (" +
                     letters.substr(static_cast<size_t>(fault.portCall), 1) + ") ";
  switch (fault.way) {
    case Way::kStatus: {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", fault.status.status);
      return text + "answers " + hex;
    }
    case Way::kNothing:
      return text + "moves nothing";
    case Way::kSilence:
      return text + "and the printer falls silent";
    case Way::kHandleDrop:
      return text + "and the port closes";
  }
  return text;
}

// The caller's data of one call, before and after.
struct CallData {
  std::vector<MemorySwitchRecord> records;
  PrinterSetting setting{};
};

struct Scenario {
  const char* name;
  Operation operation;
  CallData input;
};

CallData SwitchRecords(bool forWriting) {
  CallData data;
  for (uint8_t n = 1; n <= kSwitches; ++n) {
    MemorySwitchRecord record{n, {}};
    for (int bit = 0; bit < 8; ++bit) {
      // A write sets, clears and keeps bits; a read starts from values a read
      // never stores, so that any record it touched shows.
      record.bits[bit] = forWriting ? static_cast<uint8_t>((n + bit) % 3) : 7;
    }
    data.records.push_back(record);
  }
  return data;
}

CallData AllSettings(bool forWriting) {
  CallData data;
  // A read starts from values a read never stores, filler included; a write
  // turns options on (one of them with a high bit only) and off in turn.
  std::memset(&data.setting, 0x5A, sizeof data.setting);
  data.setting.selectMask = PRNCFG_SELECT_ALL;
  data.setting.skipEnter = 0;
  data.setting.skipExit = 0;
  if (forWriting) {
    for (size_t i = 0; i < std::size(kSettingMembers); ++i) {
      data.setting.*kSettingMembers[i].field = i % 2 == 0 ? 0u : (i == 3 ? 0x80000000u : 1u);
    }
  }
  return data;
}

const Scenario kScenarios[] = {
    {"read of 8 switches", Operation::kGetSwitches, SwitchRecords(false)},
    {"write of 8 switches", Operation::kSetSwitches, SwitchRecords(true)},
    {"settings read of all 16 options", Operation::kGetSetting, AllSettings(false)},
    {"settings write of all 16 options", Operation::kSetSetting, AllSettings(true)},
};

int32_t Call(Operation operation, EngineHandle engine, CallData& data) {
  const auto count = static_cast<int32_t>(data.records.size());
  switch (operation) {
    case Operation::kGetSwitches:
      return GetMemorySwitchSettings(engine, count, data.records.data());
    case Operation::kSetSwitches:
      return SetMemorySwitchSettings(engine, count, data.records.data());
    case Operation::kGetSetting:
      return GetPrinterSetting(engine, &data.setting);
    case Operation::kSetSetting:
      return SetPrinterSetting(engine, &data.setting);
  }
  return 0;
}

int32_t Records(const Scenario& scenario) {
  return scenario.operation == Operation::kGetSwitches ||
                 scenario.operation == Operation::kSetSwitches
             ? static_cast<int32_t>(scenario.input.records.size())
             : SettingRecords(scenario.input.setting.selectMask);
}

int32_t Record(int32_t percent, void* context) {
  static_cast<std::vector<int>*>(context)->push_back(percent);
  return 0;
}

struct RunOutcome {
  int32_t result = 0;
  int portCalls = 0;
  int allocations = 0;
  std::string letters;
};

// Runs the scenario once with `fault` and checks every promise; `expected`
// is the result the fault must give (unset for the clean run's own check).
RunOutcome RunWithFault(const Scenario& scenario, const Fault& fault, int32_t expected) {
  FakePlatform platform;
  host::PrinterOptions options;
  options.switches = kSwitches;
  host::VirtualPrinter printer(options);
  for (int n = 1; n <= kSwitches; ++n) printer.SetSwitch(n, kInitial[n]);
  const SwitchState before = StateOf(printer);
  ScriptedPort port;
  port.Connect(printer);
  port.intercept = [&](const PortCallArgs& call) -> PortStatus {
    if (call.index != fault.portCall) return port.Pass(call);
    switch (fault.way) {
      case Way::kStatus:
        return fault.status.status;
      case Way::kNothing:
        *call.count = 0;
        return PRNCFG_PORT_OK;
      case Way::kSilence:
        port.FallSilent();
        return port.Pass(call);
      case Way::kHandleDrop: {
        const PortStatus status = port.Pass(call);
        port.SetHandle(0);
        return status;
      }
    }
    return port.Pass(call);
  };

  RunOutcome outcome;
  platform.FailAllocation(fault.allocation);
  EngineHandle engine = Initialize(port.port());
  if (engine == nullptr) {
    EXPECT_EQ(fault.allocation, 1) << "only the engine's own allocation may leave no engine";
    EXPECT_EQ(platform.liveBlocks(), 0);
    outcome.allocations = platform.allocations();
    return outcome;
  }
  std::vector<int> reports;
  RegisterCallback(engine, Record, &reports);

  CallData data = scenario.input;
  outcome.result = Call(scenario.operation, engine, data);
  outcome.portCalls = port.callCount();
  outcome.allocations = platform.allocations();
  outcome.letters = port.CallLetters();

  const Operation op = scenario.operation;
  EXPECT_TRUE(IsDocumentedResult(op, outcome.result)) << outcome.result;
  if (expected != 0) {
    EXPECT_EQ(outcome.result, expected);
  }
  EXPECT_EQ(CheckReports(op, Records(scenario), outcome.result, reports), "");
  // The engine and the last reply it keeps, nothing else.
  EXPECT_LE(platform.liveBlocks(), 2);

  SwitchState wanted = before;
  switch (op) {
    case Operation::kGetSwitches:
      EXPECT_EQ(CheckSwitchRead(scenario.input.records, data.records, outcome.result, &reports),
                "");
      if (outcome.result == PRNCFG_OK) {
        EXPECT_EQ(CheckSwitchesMatch(data.records, printer), "");
      }
      break;
    case Operation::kSetSwitches:
      EXPECT_EQ(CheckUnchanged(scenario.input.records.data(), data.records.data(),
                               data.records.size() * sizeof(MemorySwitchRecord)),
                "");
      ApplyWrite(wanted, data.records.data(), static_cast<int32_t>(data.records.size()), kSwitches);
      break;
    case Operation::kGetSetting:
      EXPECT_EQ(CheckSettingRead(scenario.input.setting, data.setting, outcome.result), "");
      if (outcome.result == PRNCFG_OK) {
        EXPECT_EQ(CheckSettingMatches(data.setting, printer), "");
      }
      break;
    case Operation::kSetSetting:
      EXPECT_EQ(CheckUnchanged(&scenario.input.setting, &data.setting, sizeof data.setting), "");
      ApplySettingWrite(wanted, data.setting);
      break;
  }
  if (outcome.result == PRNCFG_OK) {
    EXPECT_EQ(CheckState(wanted, printer), "");
  }

  Finalize(&engine);
  EXPECT_EQ(platform.liveBlocks(), 0) << "a block was not released";
  return outcome;
}

// The result a fault of port call k must give, from what the clean run did
// there and after it.
int32_t ExpectedResult(const Fault& fault, const std::string& letters) {
  const char kind = letters[static_cast<size_t>(fault.portCall)];
  const bool lastCall = static_cast<size_t>(fault.portCall) + 1 == letters.size();
  switch (fault.way) {
    case Way::kStatus:
      if (kind == 'P') return PRNCFG_OK;  // the hook's result is not used
      // A busy write is offered again; "nothing yet" keeps a read waiting.
      if (kind == 'W' && fault.status.status == PRNCFG_PORT_BUSY) return PRNCFG_OK;
      if (kind == 'R' && fault.status.status == PRNCFG_PORT_NO_DATA) return PRNCFG_OK;
      return fault.status.result;
    case Way::kNothing:
      // A write that took nothing is offered again; a read that brought
      // nothing and said so with success ends the reply empty.
      return kind == 'W' ? PRNCFG_OK : PRNCFG_ERR_NO_RESPONSE;
    case Way::kSilence:
      return letters.find('R', static_cast<size_t>(fault.portCall)) == std::string::npos
                 ? PRNCFG_OK
                 : PRNCFG_ERR_NO_RESPONSE;
    case Way::kHandleDrop:
      return lastCall ? PRNCFG_OK : PRNCFG_ERR_PORT_CLOSED;
  }
  return 0;
}

TEST(FaultSweep, EveryPortCallAndEveryAllocationFailedInTurn) {
  int total = 0;
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    const RunOutcome clean = RunWithFault(scenario, Fault{}, PRNCFG_OK);
    ASSERT_EQ(clean.result, PRNCFG_OK);
    ASSERT_GT(clean.portCalls, 0);

    int portFaults = 0;
    for (int k = 0; k < clean.portCalls; ++k) {
      const char kind = clean.letters[static_cast<size_t>(k)];
      std::vector<Fault> faults;
      for (const StatusRow& row : kStatuses) faults.push_back({k, Way::kStatus, row, 0});
      if (kind == 'R' || kind == 'W') faults.push_back({k, Way::kNothing, {}, 0});
      faults.push_back({k, Way::kSilence, {}, 0});
      faults.push_back({k, Way::kHandleDrop, {}, 0});
      for (const Fault& fault : faults) {
        SCOPED_TRACE(Describe(fault, clean.letters));
        RunWithFault(scenario, fault, ExpectedResult(fault, clean.letters));
        ++portFaults;
      }
    }
    int allocationFaults = 0;
    for (int k = 1; k <= clean.allocations; ++k) {
      Fault fault;
      fault.allocation = k;
      SCOPED_TRACE(Describe(fault, clean.letters));
      RunWithFault(scenario, fault, k == 1 ? 0 : PRNCFG_ERR_MEMORY);
      ++allocationFaults;
    }
    std::cout << "fault sweep: " << scenario.name << ": " << clean.portCalls << " port calls ("
              << clean.letters << "), " << portFaults << " port faults, " << allocationFaults
              << " allocation faults\n";
    total += portFaults + allocationFaults;
  }
  std::cout << "fault sweep: " << total << " faults injected" << std::endl;
  RecordProperty("faults_injected", total);
}

}  // namespace
}  // namespace prncfg::test
