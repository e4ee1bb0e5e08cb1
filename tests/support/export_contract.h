// What prncfg.h promises about the four printer operations, as checks that
// the fault sweep and the fuzz targets share: the results each may give, its
// progress reports, what it may change in the caller's data, and what a
// virtual printer holds after a call that succeeded. Each check returns an
// empty string when the promise holds, else a sentence saying what broke.
#pragma once

#include <prncfg.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "setting_members.h"
#include "sim/virtual_printer.h"

namespace prncfg::test {

enum class Operation { kGetSwitches, kSetSwitches, kGetSetting, kSetSetting };

const char* OperationName(Operation operation);

// True for PRNCFG_OK and for each failure the header gives for `operation`.
bool IsDocumentedResult(Operation operation, int32_t result);

// The records a settings call reads or writes for `selectMask`: one per
// switch among 1, 5, 6 and 8 that a selected member lives on.
int SettingRecords(uint32_t selectMask);

// The reports of a call that succeeds with `records` records.
std::vector<int> SuccessReports(Operation operation, int32_t records);

// The reports form a prefix of SuccessReports (so they stay within 0..100 and
// never decrease), all of it on success, none for unusable arguments (-25),
// and exactly 0, 20 for too many records.
std::string CheckReports(Operation operation, int32_t records, int32_t result,
                         const std::vector<int>& reports);

// A switch read never writes a switch number; the records it finished hold 0
// or 1 in every bit and every later record is unchanged byte for byte. It
// finished all records on success, else one fewer than it reported (the
// first report comes before any record); without reports (nullptr) only the
// numbers and the bit values are checked.
std::string CheckSwitchRead(const std::vector<MemorySwitchRecord>& before,
                            const std::vector<MemorySwitchRecord>& after, int32_t result,
                            const std::vector<int>* reports);

// A settings read changes only the selected members, each to 0 or 1, and
// only on success; on failure the record is unchanged byte for byte.
std::string CheckSettingRead(const PrinterSetting& before, const PrinterSetting& after,
                             int32_t result);

// A call that must leave its input as it was.
std::string CheckUnchanged(const void* before, const void* after, std::size_t size);

// Switch values by number (bit 1 the lowest); only switches the printer
// keeps take part.
using SwitchState = std::array<uint8_t, 256>;
SwitchState StateOf(const host::VirtualPrinter& printer);

// The state after a set command of `records` reached the printer: 0 and 1
// set a bit, 2 leaves it, any other value clears it; switches the printer
// does not keep are ignored.
void ApplyWrite(SwitchState& state, const MemorySwitchRecord* records, int32_t count,
                int keptSwitches);
// The same for the selected members of a settings write.
void ApplySettingWrite(SwitchState& state, const PrinterSetting& setting);

std::string CheckState(const SwitchState& expected, const host::VirtualPrinter& printer);
// Records read from `printer` hold its bits.
std::string CheckSwitchesMatch(const std::vector<MemorySwitchRecord>& read,
                               const host::VirtualPrinter& printer);
// The selected members of a settings read hold what `printer`'s bits mean.
std::string CheckSettingMatches(const PrinterSetting& read, const host::VirtualPrinter& printer);

}  // namespace prncfg::test
