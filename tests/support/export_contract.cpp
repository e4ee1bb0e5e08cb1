// The checks of export_contract.h, written from the header's promises alone.
#include "export_contract.h"

#include <algorithm>
#include <cstring>

namespace prncfg::test {
namespace {

// The failures each operation may give, from the header's doc blocks. The
// port failures are what a port status can translate to (-9999, -60, -64,
// -45, -50) and -9998 for a missing port function.
constexpr int32_t kGetSwitchResults[] = {-9998, -25, -9997, -64, -9991, -45, -50, -60, -9999};
constexpr int32_t kSetSwitchResults[] = {-9998, -25, -9992, -50, -64, -45, -60, -9999};
// The settings calls never ask for switch 0 and never carry more than four
// records, so -9997 and -9992 cannot be theirs.
constexpr int32_t kGetSettingResults[] = {-9998, -25, -64, -9991, -45, -50, -60, -9999};
constexpr int32_t kSetSettingResults[] = {-9998, -25, -50, -64, -45, -60, -9999};

template <std::size_t N>
bool Contains(const int32_t (&codes)[N], int32_t result) {
  return std::find(std::begin(codes), std::end(codes), result) != std::end(codes);
}

std::string Join(const std::vector<int>& values) {
  std::string text;
  for (int value : values) text += (text.empty() ? "" : ",") + std::to_string(value);
  return "[" + text + "]";
}

bool IsBitValue(uint8_t value) { return value == 0 || value == 1; }

// The offset of a member inside the record.
std::size_t OffsetOf(uint32_t PrinterSetting::*field) {
  static const PrinterSetting probe{};
  return static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*field)) -
                                  reinterpret_cast<const char*>(&probe));
}

}  // namespace

const char* OperationName(Operation operation) {
  constexpr const char* kNames[] = {"GetMemorySwitchSettings", "SetMemorySwitchSettings",
                                    "GetPrinterSetting", "SetPrinterSetting"};
  return kNames[static_cast<int>(operation)];
}

bool IsDocumentedResult(Operation operation, int32_t result) {
  if (result == PRNCFG_OK) return true;
  switch (operation) {
    case Operation::kGetSwitches:
      return Contains(kGetSwitchResults, result);
    case Operation::kSetSwitches:
      return Contains(kSetSwitchResults, result);
    case Operation::kGetSetting:
      return Contains(kGetSettingResults, result);
    case Operation::kSetSetting:
      return Contains(kSetSettingResults, result);
  }
  return false;
}

int SettingRecords(uint32_t selectMask) {
  int records = 0;
  for (uint32_t group :
       {PRNCFG_SWITCH1_GROUP, PRNCFG_SWITCH5_GROUP, PRNCFG_SWITCH6_GROUP, PRNCFG_SWITCH8_GROUP}) {
    if ((selectMask & group) != 0) ++records;
  }
  return records;
}

std::vector<int> SuccessReports(Operation operation, int32_t records) {
  if (operation == Operation::kSetSwitches || operation == Operation::kSetSetting) {
    return {0, 20, 40, 60, 80, 100};
  }
  std::vector<int> reports = {0};
  for (int32_t i = 0; i < records; ++i) {
    reports.push_back(static_cast<int>(int64_t{100} * i / records));
  }
  reports.push_back(100);
  return reports;
}

std::string CheckReports(Operation operation, int32_t records, int32_t result,
                         const std::vector<int>& reports) {
  const std::string seen = " gave the reports " + Join(reports);
  // -9998 is not here: a port function found missing during the call gives
  // it after some reports.
  if (result == PRNCFG_ERR_PARAMETER) {
    return reports.empty() ? "" : "an unusable argument" + seen;
  }
  if (result == PRNCFG_ERR_TOO_MANY_RECORDS) {
    return reports == std::vector<int>{0, 20} ? "" : "too many records" + seen;
  }
  const std::vector<int> full = SuccessReports(operation, records);
  if (result == PRNCFG_OK) return reports == full ? "" : "success" + seen;
  if (reports.size() >= full.size() || !std::equal(reports.begin(), reports.end(), full.begin())) {
    return "failure " + std::to_string(result) + seen + ", not a prefix of " + Join(full);
  }
  return "";
}

std::string CheckSwitchRead(const std::vector<MemorySwitchRecord>& before,
                            const std::vector<MemorySwitchRecord>& after, int32_t result,
                            const std::vector<int>* reports) {
  const std::size_t count = before.size();
  // How far the read got is known on success, and from the reports otherwise.
  const bool known = result == PRNCFG_OK || reports != nullptr;
  std::size_t finished = count;
  if (result != PRNCFG_OK && reports != nullptr) {
    finished = reports->empty() ? 0 : std::min(count, reports->size() - 1);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::string which = "record " + std::to_string(i);
    if (after[i].number != before[i].number) return which + ": its switch number was written";
    const bool changed = std::memcmp(&before[i], &after[i], sizeof before[i]) != 0;
    const bool valid = std::all_of(std::begin(after[i].bits), std::end(after[i].bits), IsBitValue);
    if ((known ? i < finished : changed) && !valid) return which + ": a bit is not 0 or 1";
    if (known && i >= finished && changed) {
      return which + ": changed though the read had not reached it";
    }
  }
  return "";
}

std::string CheckSettingRead(const PrinterSetting& before, const PrinterSetting& after,
                             int32_t result) {
  if (result != PRNCFG_OK) {
    return std::memcmp(&before, &after, sizeof before) == 0 ? ""
                                                            : "a failed read changed the record";
  }
  auto* beforeBytes = reinterpret_cast<const uint8_t*>(&before);
  auto* afterBytes = reinterpret_cast<const uint8_t*>(&after);
  std::array<bool, sizeof(PrinterSetting)> mayChange{};
  for (const SettingMember& m : kSettingMembers) {
    if ((before.selectMask & m.select) == 0) continue;
    const uint32_t value = after.*m.field;
    if (value != 0 && value != 1) return "a selected member is not 0 or 1";
    for (std::size_t k = 0; k < sizeof(uint32_t); ++k) mayChange[OffsetOf(m.field) + k] = true;
  }
  for (std::size_t k = 0; k < sizeof(PrinterSetting); ++k) {
    if (!mayChange[k] && beforeBytes[k] != afterBytes[k]) {
      return "byte " + std::to_string(k) + " outside the selected members changed";
    }
  }
  return "";
}

std::string CheckUnchanged(const void* before, const void* after, std::size_t size) {
  return std::memcmp(before, after, size) == 0 ? "" : "the caller's input was changed";
}

SwitchState StateOf(const host::VirtualPrinter& printer) {
  SwitchState state{};
  for (int n = 1; n <= printer.SwitchCount(); ++n) state[n] = printer.Switch(n);
  return state;
}

void ApplyWrite(SwitchState& state, const MemorySwitchRecord* records, int32_t count,
                int keptSwitches) {
  for (int32_t r = 0; r < count; ++r) {
    const MemorySwitchRecord& record = records[r];
    if (record.number < 1 || record.number > keptSwitches) continue;
    for (int bit = 0; bit < 8; ++bit) {
      const uint8_t mask = static_cast<uint8_t>(1u << bit);
      if (record.bits[bit] == 1) state[record.number] |= mask;
      if (record.bits[bit] != 1 && record.bits[bit] != 2) {
        state[record.number] &= static_cast<uint8_t>(~mask);
      }
    }
  }
}

void ApplySettingWrite(SwitchState& state, const PrinterSetting& setting) {
  for (const SettingMember& m : kSettingMembers) {
    if ((setting.selectMask & m.select) == 0) continue;
    const bool bitOn = (setting.*m.field != 0) != m.inverted;
    const uint8_t mask = static_cast<uint8_t>(1u << (m.bit - 1));
    if (bitOn) {
      state[m.switchNumber] |= mask;
    } else {
      state[m.switchNumber] &= static_cast<uint8_t>(~mask);
    }
  }
}

std::string CheckState(const SwitchState& expected, const host::VirtualPrinter& printer) {
  for (int n = 1; n <= printer.SwitchCount(); ++n) {
    if (printer.Switch(n) != expected[n]) {
      return "the printer holds " + std::to_string(printer.Switch(n)) + " in switch " +
             std::to_string(n) + ", not " + std::to_string(expected[n]);
    }
  }
  return "";
}

std::string CheckSwitchesMatch(const std::vector<MemorySwitchRecord>& read,
                               const host::VirtualPrinter& printer) {
  for (const MemorySwitchRecord& record : read) {
    for (int bit = 0; bit < 8; ++bit) {
      if (record.bits[bit] != ((printer.Switch(record.number) >> bit) & 1)) {
        return "switch " + std::to_string(record.number) + " bit " + std::to_string(bit + 1) +
               " was read wrong";
      }
    }
  }
  return "";
}

std::string CheckSettingMatches(const PrinterSetting& read, const host::VirtualPrinter& printer) {
  for (const SettingMember& m : kSettingMembers) {
    if ((read.selectMask & m.select) == 0) continue;
    const bool bitOn = ((printer.Switch(m.switchNumber) >> (m.bit - 1)) & 1) != 0;
    if (read.*m.field != static_cast<uint32_t>(bitOn != m.inverted)) {
      return "the member at offset " + std::to_string(OffsetOf(m.field)) + " was read wrong";
    }
  }
  return "";
}

}  // namespace prncfg::test
