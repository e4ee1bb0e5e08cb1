// The engine through a fuzzed port. The input chooses a few calls in a row
// (which export, with what count, records, mask and flags) and everything the
// port does: each call's status, the counts it reports (over-reports
// included), the reply bytes, a handle that drops to 0, a missing port
// function, a failing allocation. Every call is held to the header's
// promises; with a port and heap that behave, every call must succeed and the
// virtual printer must hold what was written. Each input runs twice, on
// blocks that start as 0x00 and as 0xFF, and the two runs must not differ.
#include <prncfg.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "export_contract.h"
#include "fake_platform.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "scripted_port.h"

namespace prncfg::fuzz {
namespace {

using test::FakePlatform;
using test::kSettingMembers;
using test::Operation;
using test::PortCall;
using test::PortCallArgs;
using test::ScriptedPort;

constexpr int kMaxCalls = 4;
// A read costs one exchange per record; longer ones add time, not paths.
constexpr int32_t kMaxReadRecords = 300;

// Statuses a misbehaving port answers: the header's, and some it never names.
constexpr PortStatus kStatuses[] = {
    PRNCFG_PORT_OK,
    PRNCFG_PORT_NOT_OPEN,
    PRNCFG_PORT_IO_ERROR,
    PRNCFG_PORT_DISCONNECTED,
    PRNCFG_PORT_NO_DATA,
    PRNCFG_PORT_NO_MEMORY,
    PRNCFG_PORT_REFUSED_FIRST,
    PRNCFG_PORT_REFUSED_FIRST + 1,
    PRNCFG_PORT_BUSY,
    PRNCFG_PORT_BUSY + 1,
    PRNCFG_PORT_REFUSED_LAST - 1,
    PRNCFG_PORT_REFUSED_LAST,
    PRNCFG_PORT_REFUSED_LAST + 1,
    0x00000001u,
    0x7FFFFFFFu,
    0xFFFFFFFFu,
};

// Counts at and beyond the edges; the first three give -25, the next four
// are above the largest set command.
constexpr int32_t kEdgeCounts[] = {0,    -1,         INT32_MIN, PRNCFG_MAX_SET_RECORDS + 1,
                                   8000, 0x10000000, INT32_MAX, PRNCFG_MAX_SET_RECORDS};

constexpr uint32_t kGroups[] = {PRNCFG_SWITCH1_GROUP, PRNCFG_SWITCH5_GROUP, PRNCFG_SWITCH6_GROUP,
                                PRNCFG_SWITCH8_GROUP};

template <typename T, std::size_t N>
const T& Pick(const T (&table)[N], uint8_t byte) {
  return table[byte % N];
}

// What one run showed; the two runs of an input must show the same.
struct Observed {
  std::vector<int32_t> results;
  std::vector<uint8_t> callerData;
  std::vector<int> reports;
  std::string portCalls;
  std::vector<std::string> printerLog;
  test::SwitchState state{};

  bool operator==(const Observed& other) const {
    return results == other.results && callerData == other.callerData && reports == other.reports &&
           portCalls == other.portCalls && printerLog == other.printerLog && state == other.state;
  }
};

struct Progress {
  EngineHandle engine = nullptr;
  std::vector<int> reports;
  bool reregister = false;  // the callback registers itself again from inside a report
};

int32_t RecordReport(int32_t percent, void* context) {
  auto* progress = static_cast<Progress*>(context);
  progress->reports.push_back(percent);
  if (progress->reregister) RegisterCallback(progress->engine, RecordReport, progress);
  return 0;
}

template <typename T>
void Append(std::vector<uint8_t>& out, const T* data, std::size_t count) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + count * sizeof(T));
}

class EngineRun {
 public:
  EngineRun(const uint8_t* data, std::size_t size, int fill) : in_(data, size) {
    platform_.FillNewBlocks(fill);
  }

  Observed Go();

 private:
  PortStatus OnPortCall(const PortCallArgs& call);
  uint32_t Reported(uint32_t real, uint32_t size);
  void SwitchCall(bool write);
  void SettingCall(bool write);
  void WithoutEngine();
  // Checks shared by every call: a documented result, the reports, no block
  // held but the engine and the last reply.
  void CheckCommon(Operation operation, int32_t records, int32_t result);
  std::string Where(Operation operation) const;
  // Whether the port, the heap or the printer misbehaved in this call, so
  // that it need not succeed.
  bool Misbehaved() const {
    const bool allocationFailed =
        failing_ > 0 && platform_.allocations() - allocationsBefore_ >= failing_;
    return perturbed_ || printerFaults_ || allocationFailed;
  }

  FuzzInput in_;
  FakePlatform platform_;
  host::VirtualPrinter* printer_ = nullptr;
  ScriptedPort* port_ = nullptr;
  EngineHandle engine_ = nullptr;
  Progress progress_;
  bool registered_ = false;
  bool perturbed_ = false;  // the port misbehaved in this call
  int failing_ = 0;         // the allocation of this call that fails, 0 for none
  int allocationsBefore_ = 0;
  bool printerFaults_ = false;
  int call_ = 0;
  Observed seen_;
};

uint32_t EngineRun::Reported(uint32_t real, uint32_t size) {
  switch (in_.Byte() % 6) {
    case 0:
      return real;
    case 1:
      return 0;
    case 2:
      return size + 1 + in_.Byte();  // more than it was offered
    case 3:
      return 0xFFFFFFFFu;
    case 4:
      return real + in_.Byte();
    default:
      return in_.Uint32();
  }
}

PortStatus EngineRun::OnPortCall(const PortCallArgs& call) {
  const uint8_t action = in_.Byte();
  if (action < 0x90) return port_->Pass(call);  // also every call once the input is used up
  perturbed_ = true;
  PortStatus status = (action & 0x02) != 0 ? Pick(kStatuses, in_.Byte()) : PRNCFG_PORT_OK;
  switch (call.kind) {
    case PortCall::kWriteCheck:
    case PortCall::kPrepareHook:
      if ((action & 0x02) == 0) status = port_->Pass(call);
      break;
    case PortCall::kWrite: {
      const uint8_t how = in_.Byte();
      uint32_t real = call.size;
      if (how % 3 == 1) real = 0;
      if (how % 3 == 2) real = std::min<uint32_t>(call.size, in_.Byte());
      port_->Deliver(call.writeBuffer, real);
      *call.count = Reported(real, call.size);
      break;
    }
    case PortCall::kRead: {
      const uint8_t how = in_.Byte();
      uint32_t real = 0;
      if (how % 2 == 0) {
        real = port_->Collect(call.readBuffer, std::min<uint32_t>(call.size, 1 + in_.Byte()));
      } else {
        // Bytes of the input's own, as a printer that says something else.
        real = static_cast<uint32_t>(
            in_.Take(call.readBuffer, std::min<uint32_t>(call.size, in_.Byte())));
      }
      *call.count = Reported(real, call.size);
      break;
    }
  }
  if ((action & 0x01) != 0) port_->SetHandle(0);
  return status;
}

std::string EngineRun::Where(Operation operation) const {
  return std::string(test::OperationName(operation)) + " (call " + std::to_string(call_) + ")";
}

void EngineRun::CheckCommon(Operation operation, int32_t records, int32_t result) {
  const std::string where = Where(operation);
  Require(test::IsDocumentedResult(operation, result),
          where + ": undocumented result " + std::to_string(result));
  if (registered_) {
    RequireHolds(test::CheckReports(operation, records, result, progress_.reports), where);
  }
  Require(platform_.liveBlocks() <= 2, where + ": holds more than the engine and one reply");
}

void EngineRun::SwitchCall(bool write) {
  const Operation operation = write ? Operation::kSetSwitches : Operation::kGetSwitches;
  const uint8_t pick = in_.Byte();
  int32_t count = 1 + pick % 16;
  if (pick >= 208) count = 1 + in_.Uint16() % PRNCFG_MAX_SET_RECORDS;
  if (pick >= 240) count = Pick(kEdgeCounts, pick);
  // A read must be given as many records as it is told; a write above the
  // largest set command must not read any, so it gets a single one, and
  // AddressSanitizer sees a read past it.
  if (!write && count > kMaxReadRecords) count = kMaxReadRecords;
  const bool inRange = count >= 1 && count <= PRNCFG_MAX_SET_RECORDS;
  const bool noArray = in_.Byte() == 0xFF;

  std::vector<MemorySwitchRecord> records(inRange ? static_cast<std::size_t>(count) : 1);
  bool numbersUsable = true;
  for (std::size_t i = 0; i < records.size(); ++i) {
    MemorySwitchRecord& r = records[i];
    if (i < 32) {
      // A number, then which bits are 1 and which are 2 (both: some other
      // value, which a write sends as 0).
      r.number = in_.Byte();
      const uint8_t ones = in_.Byte();
      const uint8_t keeps = in_.Byte();
      for (int k = 0; k < 8; ++k) {
        const bool one = (ones >> k) & 1;
        const bool keep = (keeps >> k) & 1;
        r.bits[k] = one && keep ? static_cast<uint8_t>(3 + k * 31) : keep ? 2 : one ? 1 : 0;
      }
    } else {
      r.number = static_cast<uint8_t>(1 + i % 255);
      for (int k = 0; k < 8; ++k) r.bits[k] = static_cast<uint8_t>((i + k) % 3);
    }
    if (r.number == 0) numbersUsable = false;
  }
  const std::vector<MemorySwitchRecord> before = records;
  const test::SwitchState stateBefore = test::StateOf(*printer_);
  const int callsBefore = port_->callCount();

  MemorySwitchRecord* array = noArray ? nullptr : records.data();
  const int32_t result = write ? SetMemorySwitchSettings(engine_, count, array)
                               : GetMemorySwitchSettings(engine_, count, array);
  CheckCommon(operation, count, result);
  const std::string where = Where(operation);
  if (noArray || count < 1) {
    Require(result == PRNCFG_ERR_PARAMETER, where + ": unusable arguments were not refused");
  } else if (write && count > PRNCFG_MAX_SET_RECORDS) {
    Require(result == PRNCFG_ERR_TOO_MANY_RECORDS, where + ": too many records were not refused");
  }
  if (result == PRNCFG_ERR_PARAMETER || result == PRNCFG_ERR_TOO_MANY_RECORDS) {
    Require(port_->callCount() == callsBefore, where + ": a refused call used the port");
  }

  if (write) {
    RequireHolds(test::CheckUnchanged(before.data(), records.data(),
                                      records.size() * sizeof(MemorySwitchRecord)),
                 where);
  } else {
    RequireHolds(
        test::CheckSwitchRead(before, records, result, registered_ ? &progress_.reports : nullptr),
        where);
  }
  if (!Misbehaved() && inRange && !noArray && (write || numbersUsable)) {
    Require(result == PRNCFG_OK, where + ": failed with " + std::to_string(result) +
                                     " though the port and the heap behaved");
    if (write) {
      test::SwitchState wanted = stateBefore;
      test::ApplyWrite(wanted, records.data(), count, printer_->SwitchCount());
      RequireHolds(test::CheckState(wanted, *printer_), where);
      Require(!printer_->InUserMode(), where + ": the printer was left in user setting mode");
    } else {
      RequireHolds(test::CheckSwitchesMatch(records, *printer_), where);
    }
  }
  Append(seen_.callerData, records.data(), records.size());
  seen_.results.push_back(result);
}

void EngineRun::SettingCall(bool write) {
  const Operation operation = write ? Operation::kSetSetting : Operation::kGetSetting;
  PrinterSetting setting;
  std::memset(&setting, in_.Byte(), sizeof setting);  // the filler included
  const uint16_t on = in_.Uint16();
  const uint8_t wide = in_.Byte();
  for (std::size_t i = 0; i < std::size(kSettingMembers); ++i) {
    // Any non-zero value is on; some are only a high bit.
    setting.*kSettingMembers[i].field =
        (on >> i) & 1 ? ((wide >> (i % 8)) & 1 ? 0x80000000u : 1u) : 0;
  }
  if (!write && (wide & 1) != 0) {
    // A read target whose members hold what a read never stores.
    for (const auto& m : kSettingMembers) setting.*m.field = 0xA5A5A5A5u;
  }
  const uint8_t how = in_.Byte();
  switch (how % 4) {
    case 0:
      setting.selectMask = PRNCFG_SELECT_ALL;
      break;
    case 1:
      setting.selectMask = in_.Uint32();  // ignored bits, or no option at all
      break;
    case 2:
      setting.selectMask = Pick(kGroups, in_.Byte());
      break;
    default:
      setting.selectMask = in_.Uint32() & PRNCFG_SELECT_ALL;
  }
  setting.skipEnter = (how & 0x10) != 0 ? in_.Byte() : 0;
  setting.skipExit = (how & 0x20) != 0 ? in_.Byte() : 0;
  const bool noRecord = (how & 0xC0) == 0xC0;

  const PrinterSetting before = setting;
  const test::SwitchState stateBefore = test::StateOf(*printer_);
  const bool wasInUserMode = printer_->InUserMode();
  const int callsBefore = port_->callCount();
  const int records = test::SettingRecords(setting.selectMask);

  PrinterSetting* target = noRecord ? nullptr : &setting;
  const int32_t result =
      write ? SetPrinterSetting(engine_, target) : GetPrinterSetting(engine_, target);
  CheckCommon(operation, records, result);
  const std::string where = Where(operation);
  if (noRecord || records == 0) {
    Require(result == PRNCFG_ERR_PARAMETER, where + ": unusable arguments were not refused");
    Require(port_->callCount() == callsBefore, where + ": a refused call used the port");
  }
  if (write) {
    RequireHolds(test::CheckUnchanged(&before, &setting, sizeof setting), where);
  } else {
    RequireHolds(test::CheckSettingRead(before, setting, result), where);
  }
  if (!Misbehaved() && !noRecord && records > 0) {
    Require(result == PRNCFG_OK, where + ": failed with " + std::to_string(result) +
                                     " though the port and the heap behaved");
    if (write) {
      // A set command outside user setting mode is ignored by the printer.
      test::SwitchState wanted = stateBefore;
      if (setting.skipEnter == 0 || wasInUserMode) test::ApplySettingWrite(wanted, setting);
      RequireHolds(test::CheckState(wanted, *printer_), where);
      const bool staysInMode = setting.skipExit != 0 && (setting.skipEnter == 0 || wasInUserMode);
      Require(printer_->InUserMode() == staysInMode, where + ": wrong user setting mode after");
    } else {
      RequireHolds(test::CheckSettingMatches(setting, *printer_), where);
    }
  }
  Append(seen_.callerData, &setting, 1);
  seen_.results.push_back(result);
}

void EngineRun::WithoutEngine() {
  MemorySwitchRecord record{1, {}};
  PrinterSetting setting{};
  setting.selectMask = PRNCFG_SELECT_ALL;
  int dummy = 0;
  Require(Initialize(nullptr) == nullptr, "Initialize(NULL) made an engine");
  Finalize(nullptr);
  EngineHandle none = nullptr;
  Finalize(&none);
  const int32_t results[] = {
      RegisterCallback(nullptr, RecordReport, &dummy),
      UnregisterCallback(nullptr),
      GetMemorySwitchSettings(nullptr, 1, &record),
      SetMemorySwitchSettings(nullptr, 1, &record),
      GetPrinterSetting(nullptr, &setting),
      SetPrinterSetting(nullptr, &setting),
      // A refused registration leaves the earlier one in force.
      RegisterCallback(engine_, nullptr, &progress_),
      RegisterCallback(engine_, RecordReport, nullptr),
  };
  for (int32_t result : results) {
    Require(result == PRNCFG_ERR_ARGUMENT,
            "a missing handle or argument gave " + std::to_string(result));
  }
  // Left as it was (the later calls' reports show whether it stayed in
  // force), cleared, or made again.
  const uint8_t next = in_.Byte() % 3;
  if (next == 1) {
    Require(UnregisterCallback(engine_) == PRNCFG_OK, "UnregisterCallback failed");
    registered_ = false;
  } else if (next == 2) {
    Require(RegisterCallback(engine_, RecordReport, &progress_) == PRNCFG_OK,
            "RegisterCallback failed");
    registered_ = true;
  }
}

Observed EngineRun::Go() {
  // The printer: every switch 1..255 kept, from a pattern the input picks,
  // and perhaps faults of its own (which stop a call from having to succeed)
  // or replies in pieces (which must not).
  const uint8_t setup = in_.Byte();
  const uint8_t seed = in_.Byte();
  host::PrinterOptions options;
  options.switches = 255;
  options.faults.chunk = (setup & 0x0F) < 4 ? 1 + (setup & 0x0F) * 3 : 0;
  if ((setup & 0x30) == 0x30) {
    options.faults.noAck = (setup & 0x40) != 0;
    options.faults.garble =
        (setup & 0x80) != 0 ? host::GarbleMode::kHeader : host::GarbleMode::kNoNul;
    options.faults.silent = (seed & 0x01) != 0;
    printerFaults_ = true;
  }
  host::VirtualPrinter printer(options);
  for (int n = 1; n <= 255; ++n) printer.SetSwitch(n, static_cast<uint8_t>(n * (seed | 1)));
  ScriptedPort port;
  port.Connect(printer);
  port.intercept = [this](const PortCallArgs& call) { return OnPortCall(call); };
  printer_ = &printer;
  port_ = &port;

  const uint8_t firstAllocation = in_.Byte();
  platform_.FailAllocation(firstAllocation == 0xFF ? 1 : 0);
  engine_ = Initialize(port.port());
  if (engine_ == nullptr) {
    Require(firstAllocation == 0xFF, "Initialize failed with memory to spare");
    Require(platform_.liveBlocks() == 0, "a failed Initialize kept a block");
    return seen_;
  }
  progress_.engine = engine_;
  progress_.reregister = (setup & 0x10) != 0 && (setup & 0x20) == 0;
  registered_ = RegisterCallback(engine_, RecordReport, &progress_) == PRNCFG_OK;

  for (call_ = 0; call_ < kMaxCalls && !in_.empty(); ++call_) {
    const uint8_t choice = in_.Byte();
    // Before each call the line is new: the handle is up, the port has all
    // its functions (unless the input takes some away) and no byte of an
    // earlier call waits on either side.
    printer.ResetLine();
    port.SetHandle(1);
    PortInterface* record = port.port();
    perturbed_ = false;
    const uint8_t missing = (choice & 0xE0) == 0xE0 ? in_.Byte() : 0;
    PortInterface saved = *record;
    if (missing & 1) record->read = nullptr;
    if (missing & 2) record->write = nullptr;
    if (missing & 4) record->writeCheck = nullptr;
    if (missing & 8) record->prepareHook = nullptr;
    if ((missing & 7) != 0) perturbed_ = true;

    const uint8_t allocation = in_.Byte();
    failing_ = allocation >= 0xE0 ? 1 + allocation % 32 : 0;
    allocationsBefore_ = platform_.allocations();
    platform_.FailAllocation(failing_);
    progress_.reports.clear();

    switch (choice % 5) {
      case 0:
      case 1:
        SwitchCall(choice % 5 == 1);
        break;
      case 2:
      case 3:
        SettingCall(choice % 5 == 3);
        break;
      default:
        WithoutEngine();
    }
    platform_.FailAllocation(0);
    *record = saved;
    seen_.reports.insert(seen_.reports.end(), progress_.reports.begin(), progress_.reports.end());
  }

  Finalize(&engine_);
  Require(engine_ == nullptr, "Finalize left the handle set");
  Require(platform_.liveBlocks() == 0, "a block was not released");
  seen_.portCalls = port.CallLetters();
  seen_.printerLog = printer.Log();
  seen_.state = test::StateOf(printer);
  return seen_;
}

}  // namespace
}  // namespace prncfg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using prncfg::fuzz::EngineRun;
  const auto zeroed = EngineRun(data, size, 0x00).Go();
  const auto filled = EngineRun(data, size, 0xFF).Go();
  prncfg::fuzz::Require(zeroed == filled, "the outcome depends on what fresh heap blocks held");
  return 0;
}
