// The utility's value parsers: switch numbers, bit strings, switch lists,
// SWITCH=BITS, SWITCH.BIT=V, option names and NAME=on|off. The first byte
// picks the parser and the rest, split at newlines and NULs, are its
// arguments (a single value ends at the first NUL). Each
// either gives values within their ranges or refuses with a usage Failure.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "cli/output/failure.h"
#include "cli/printer/setting_arguments.h"
#include "cli/printer/switch_text.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace prncfg::fuzz {
namespace {

using namespace prncfg::cli;

// Arguments as a command line gives them: no argument holds a NUL.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end =
        std::min(text.find_first_of(std::string("\n\0", 2), start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void CheckBits(const MemorySwitchRecord& record, uint8_t highestBit) {
  for (uint8_t bit : record.bits) Require(bit <= highestBit, "a bit value out of range");
}

void CheckRecord(const MemorySwitchRecord& record, uint8_t highestBit) {
  Require(record.number >= 1, "switch 0 was accepted");
  CheckBits(record, highestBit);
}

void CheckUniqueNumbers(const std::vector<MemorySwitchRecord>& records) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    for (std::size_t j = i + 1; j < records.size(); ++j) {
      Require(records[i].number != records[j].number, "a switch appears twice");
    }
  }
}

void SwitchNumber(const std::string& text) {
  const auto number = ParseSwitchNumber(text);
  if (!number) return;
  Require(!text.empty() && text.size() <= 3 && AllDigits(text) && std::stoi(text) == *number,
          "'" + text + "' was taken for switch " + std::to_string(*number));
}

void Bits(const std::string& text, bool allowKeep) {
  MemorySwitchRecord record{};
  if (!ParseBits(text, allowKeep, record)) return;
  CheckBits(record, allowKeep ? 2 : 1);
  Require(BitsText(record) == text, "'" + text + "' does not read back as itself");
}

void SwitchList(const std::vector<std::string>& args) {
  const auto records = ParseSwitchList(args);
  // A switch named again is read once.
  std::set<uint8_t> named;
  for (const auto& arg : args) named.insert(*ParseSwitchNumber(arg));
  Require(records.size() == (args.empty() ? 8 : named.size()), "a switch list lost an entry");
  for (const auto& record : records) {
    CheckRecord(record, 2);
    Require(std::all_of(std::begin(record.bits), std::end(record.bits),
                        [](uint8_t bit) { return bit == PRNCFG_BIT_KEEP; }),
            "a read target does not leave every bit");
  }
}

void WriteArguments(const std::vector<std::string>& args) {
  const auto records = ParseWriteArguments(args);
  // The same assignment repeated counts once.
  std::set<std::string> distinct(args.begin(), args.end());
  std::set<uint8_t> numbers;
  for (const auto& record : records) numbers.insert(record.number);
  Require(records.size() == numbers.size() && records.size() <= distinct.size(),
          "SWITCH=BITS lost an argument");
  CheckUniqueNumbers(records);
  for (const auto& record : records) {
    CheckRecord(record, 2);
    const auto again =
        ParseWriteArguments({std::to_string(record.number) + "=" + BitsText(record)});
    Require(again.size() == 1 && BitsText(again[0]) == BitsText(record),
            "SWITCH=BITS does not read back as itself");
  }
}

void BitArguments(const std::vector<std::string>& args) {
  const auto records = ParseBitArguments(args);
  CheckUniqueNumbers(records);
  std::size_t given = 0;
  for (const auto& record : records) {
    CheckRecord(record, 2);
    given +=
        static_cast<std::size_t>(std::count_if(std::begin(record.bits), std::end(record.bits),
                                               [](uint8_t bit) { return bit != PRNCFG_BIT_KEEP; }));
  }
  // A bit repeated with the same value counts once.
  const std::set<std::string> distinct(args.begin(), args.end());
  Require(given <= distinct.size() && (args.empty() || given > 0),
          "SWITCH.BIT=V set another number of bits than it was given");
}

void SettingNames(const std::vector<std::string>& args) {
  const auto options = ParseSettingNames(args);
  Require(!options.empty() && options.size() <= 16, "a wrong number of options");
  for (std::size_t i = 0; i < options.size(); ++i) {
    Require(FindSettingOption(options[i]->name) == options[i], "an option not in the table");
    for (std::size_t j = i + 1; j < options.size(); ++j) {
      Require(options[i] != options[j], "an option named twice");
    }
  }
}

void SettingAssignments(const std::vector<std::string>& args) {
  const auto choices = ParseSettingAssignments(args);
  // The same choice repeated counts once; names match without regard to case.
  std::set<const PrncfgOption*> named;
  for (const auto& arg : args) named.insert(FindSettingOption(arg.substr(0, arg.find('='))));
  Require(choices.size() == named.size(), "NAME=on|off lost an argument");
  const PrinterSetting setting = SettingFor(choices);
  Require(static_cast<std::size_t>(__builtin_popcount(setting.selectMask)) == choices.size(),
          "the record selects another number of options than were chosen");
  for (std::size_t i = 0; i < choices.size(); ++i) {
    for (std::size_t j = i + 1; j < choices.size(); ++j) {
      const PrncfgOption& a = *choices[i].option;
      const PrncfgOption& b = *choices[j].option;
      Require(&a != &b, "an option was chosen twice");
      if (a.switchNumber == b.switchNumber && a.bit == b.bit) {
        const bool aInverted = a.polarity == PRNCFG_POLARITY_INVERTED;
        const bool bInverted = b.polarity == PRNCFG_POLARITY_INVERTED;
        Require((choices[i].on != aInverted) == (choices[j].on != bInverted),
                "two options ask one bit for different values");
      }
    }
  }
}

}  // namespace
}  // namespace prncfg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prncfg::fuzz;
  using prncfg::cli::Failure;
  using prncfg::cli::FailureKind;
  FuzzInput in(data, size);
  const uint8_t parser = in.Byte();
  const std::string rest = in.Rest();
  const std::string text = rest.substr(0, rest.find('\0'));
  const std::vector<std::string> args =
      rest.empty() ? std::vector<std::string>{} : SplitLines(rest);
  try {
    switch (parser % 8) {
      case 0:
        SwitchNumber(text);
        break;
      case 1:
        Bits(text, (parser & 0x80) != 0);
        break;
      case 2:
        SwitchList(args);
        break;
      case 3:
        WriteArguments(args);
        break;
      case 4:
        BitArguments(args);
        break;
      case 5:
        SettingNames(args);
        break;
      default:
        SettingAssignments(args);
    }
  } catch (const Failure& failure) {
    Require(failure.Kind() == FailureKind::kUsage,
            std::string("a value gave a failure of another kind: ") + failure.what());
    Require(std::string(failure.what()).find('.') != std::string::npos,
            std::string("a refusal is not a sentence: ") + failure.what());
  } catch (const std::exception& error) {
    Broken(std::string("Unexpected failure: ") + error.what());
  }
  return 0;
}
