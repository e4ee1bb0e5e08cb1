// Text forms of memory switches on the command line, in tables and in backup
// files: a switch number is decimal 1 to 255, and a bit string has eight
// characters, bit 8 first.
#pragma once

#include <prncfg.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output/output.h"

namespace prncfg::cli {

// Decimal 1 to 255, nothing else; nullopt otherwise.
std::optional<uint8_t> ParseSwitchNumber(std::string_view text);

// Fills record.bits from eight characters, bit 8 first. Each is '0' or '1',
// or also '2' (leave as it is) when allowKeep. False when malformed.
bool ParseBits(std::string_view text, bool allowKeep, MemorySwitchRecord& record);

// The eight bit values of a record as characters, bit 8 first.
std::string BitsText(const MemorySwitchRecord& record);

// The switch's value as a byte (bit 1 is the lowest), for read records whose
// bits are all 0 or 1.
uint8_t SwitchValue(const MemorySwitchRecord& record);

// Read targets for the switches `numbers` names, each once, where it was
// first named, with every bit left as it is.
std::vector<MemorySwitchRecord> SwitchRecords(const std::vector<uint8_t>& numbers);

// `read`, `backup`: the switches named, each once, switches 1 to 8 when none.
// Throws a usage Failure for a bad number.
std::vector<MemorySwitchRecord> ParseSwitchList(const std::vector<std::string>& args);

// `write`: SWITCH=BITS arguments, one record per switch; the same assignment
// repeated counts once. Throws a usage Failure for a malformed argument or a
// switch given two different BITS.
std::vector<MemorySwitchRecord> ParseWriteArguments(const std::vector<std::string>& args);

// `set`: SWITCH.BIT=0|1 arguments, merged into one record per switch in the
// order the switches first appear; every other bit is left as it is; a bit
// repeated with the same value counts once. Throws a usage Failure for a
// malformed argument or a bit given both values.
std::vector<MemorySwitchRecord> ParseBitArguments(const std::vector<std::string>& args);

// "switch 5" or "switches 1, 5 and 8".
std::string SwitchNames(const std::vector<MemorySwitchRecord>& records);

// True when every bit of the record is PRNCFG_BIT_KEEP: writing it changes nothing.
bool KeepsEveryBit(const MemorySwitchRecord& record);

// Fresh records for `numbers` with every bit left as it is, as a read target.
std::vector<MemorySwitchRecord> RecordsFor(const std::vector<MemorySwitchRecord>& switches);

// Read switches: number, bits, value and hex for JSON; a table for people.
ordered_json SwitchListJson(const std::vector<MemorySwitchRecord>& records);
std::string SwitchTable(const std::vector<MemorySwitchRecord>& records);

}  // namespace prncfg::cli
