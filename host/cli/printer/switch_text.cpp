// Switch numbers and bit strings on the command line and in files, the
// records made from the arguments of read, write and set, and the tables of
// read switches.
#include "cli/printer/switch_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "cli/output/failure.h"
#include "cli/output/listing.h"

namespace prncfg::cli {
namespace {

constexpr int kDefaultSwitchCount = 8;

uint8_t RequireSwitchNumber(std::string_view text, const std::string& arg) {
  auto number = ParseSwitchNumber(text);
  if (!number) {
    throw UsageError("'" + arg + "': the switch number must be between 1 and 255.");
  }
  return *number;
}

MemorySwitchRecord KeepAll(uint8_t number) {
  MemorySwitchRecord record{};
  record.number = number;
  std::fill(std::begin(record.bits), std::end(record.bits), PRNCFG_BIT_KEEP);
  return record;
}

}  // namespace

std::optional<uint8_t> ParseSwitchNumber(std::string_view text) {
  unsigned value = 0;
  if (text.empty() || text.size() > 3) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 255) {
    return std::nullopt;
  }
  return static_cast<uint8_t>(value);
}

bool ParseBits(std::string_view text, bool allowKeep, MemorySwitchRecord& record) {
  if (text.size() != 8) return false;
  const char highest = allowKeep ? '2' : '1';
  for (size_t i = 0; i < 8; ++i) {
    if (text[i] < '0' || text[i] > highest) return false;
  }
  // Character 0 is bit 8, which is bits[7].
  for (size_t i = 0; i < 8; ++i) record.bits[7 - i] = static_cast<uint8_t>(text[i] - '0');
  return true;
}

std::string BitsText(const MemorySwitchRecord& record) {
  std::string text(8, '0');
  for (size_t i = 0; i < 8; ++i) text[i] = static_cast<char>('0' + record.bits[7 - i]);
  return text;
}

uint8_t SwitchValue(const MemorySwitchRecord& record) {
  unsigned value = 0;
  for (int bit = 7; bit >= 0; --bit) value = (value << 1) | (record.bits[bit] & 1u);
  return static_cast<uint8_t>(value);
}

std::vector<MemorySwitchRecord> SwitchRecords(const std::vector<uint8_t>& numbers) {
  std::vector<MemorySwitchRecord> records;
  // A switch named again is read once, where it was first named.
  for (const uint8_t number : numbers) {
    if (std::none_of(records.begin(), records.end(),
                     [&](const MemorySwitchRecord& r) { return r.number == number; })) {
      records.push_back(KeepAll(number));
    }
  }
  return records;
}

std::vector<MemorySwitchRecord> ParseSwitchList(const std::vector<std::string>& args) {
  std::vector<uint8_t> numbers;
  for (const auto& arg : args) numbers.push_back(RequireSwitchNumber(arg, arg));
  if (args.empty()) {
    for (int number = 1; number <= kDefaultSwitchCount; ++number) {
      numbers.push_back(static_cast<uint8_t>(number));
    }
  }
  return SwitchRecords(numbers);
}

std::vector<MemorySwitchRecord> ParseWriteArguments(const std::vector<std::string>& args) {
  std::vector<MemorySwitchRecord> records;
  for (const auto& arg : args) {
    const auto equals = arg.find('=');
    if (equals == std::string::npos) {
      throw UsageError("'" + arg + "': expected SWITCH=BITS, for example 5=00000100.");
    }
    auto record = KeepAll(RequireSwitchNumber(std::string_view(arg).substr(0, equals), arg));
    if (!ParseBits(std::string_view(arg).substr(equals + 1), true, record)) {
      throw UsageError("'" + arg +
                       "': BITS must be 8 characters, bit 8 first, each 0, 1 or 2 "
                       "(2 leaves the bit as it is).");
    }
    // The same assignment again is done once; another one for the same
    // switch contradicts it.
    const auto earlier =
        std::find_if(records.begin(), records.end(),
                     [&](const MemorySwitchRecord& r) { return r.number == record.number; });
    if (earlier == records.end()) {
      records.push_back(record);
    } else if (BitsText(*earlier) != BitsText(record)) {
      throw UsageError("Switch " + std::to_string(record.number) + " is given twice, as " +
                       BitsText(*earlier) + " and as " + BitsText(record) + "; give it once.");
    }
  }
  return records;
}

std::vector<MemorySwitchRecord> ParseBitArguments(const std::vector<std::string>& args) {
  std::vector<MemorySwitchRecord> records;
  for (const auto& arg : args) {
    const auto dot = arg.find('.');
    const auto equals = arg.find('=');
    if (dot == std::string::npos || equals == std::string::npos || equals < dot) {
      throw UsageError("'" + arg + "': expected SWITCH.BIT=0|1, for example 5.3=1.");
    }
    const uint8_t number = RequireSwitchNumber(std::string_view(arg).substr(0, dot), arg);
    const std::string bitText = arg.substr(dot + 1, equals - dot - 1);
    const std::string valueText = arg.substr(equals + 1);
    if (bitText.size() != 1 || bitText[0] < '1' || bitText[0] > '8') {
      throw UsageError("'" + arg + "': the bit must be between 1 and 8.");
    }
    if (valueText != "0" && valueText != "1") {
      throw UsageError("'" + arg + "': the value must be 0 or 1.");
    }
    auto found = std::find_if(records.begin(), records.end(),
                              [number](const MemorySwitchRecord& r) { return r.number == number; });
    if (found == records.end()) {
      records.push_back(KeepAll(number));
      found = records.end() - 1;
    }
    uint8_t& bit = found->bits[bitText[0] - '1'];
    const auto value = static_cast<uint8_t>(valueText[0] - '0');
    if (bit != PRNCFG_BIT_KEEP && bit != value) {
      throw UsageError("Bit " + std::to_string(number) + "." + bitText +
                       " is given twice, as 0 and as 1; give it once.");
    }
    bit = value;
  }
  return records;
}

std::string SwitchNames(const std::vector<MemorySwitchRecord>& records) {
  std::vector<std::string> numbers;
  for (const auto& record : records) numbers.push_back(std::to_string(record.number));
  return (records.size() == 1 ? "switch " : "switches ") + Listed(numbers);
}

bool KeepsEveryBit(const MemorySwitchRecord& record) {
  return std::all_of(std::begin(record.bits), std::end(record.bits),
                     [](uint8_t bit) { return bit == PRNCFG_BIT_KEEP; });
}

std::vector<MemorySwitchRecord> RecordsFor(const std::vector<MemorySwitchRecord>& switches) {
  std::vector<MemorySwitchRecord> records;
  records.reserve(switches.size());
  for (const auto& s : switches) records.push_back(KeepAll(s.number));
  return records;
}

ordered_json SwitchListJson(const std::vector<MemorySwitchRecord>& records) {
  ordered_json list = ordered_json::array();
  for (const auto& record : records) {
    const uint8_t value = SwitchValue(record);
    list.push_back({{"number", record.number},
                    {"bits", BitsText(record)},
                    {"value", value},
                    {"hex", Hex(value)}});
  }
  return list;
}

std::string SwitchTable(const std::vector<MemorySwitchRecord>& records) {
  std::ostringstream text;
  text << "switch  bits 8..1  hex\n";
  for (const auto& record : records) {
    char line[64];
    std::snprintf(line, sizeof line, "%6u  %s   %s\n", static_cast<unsigned>(record.number),
                  BitsText(record).c_str(), Hex(SwitchValue(record)).c_str());
    text << line;
  }
  return text.str();
}

}  // namespace prncfg::cli
