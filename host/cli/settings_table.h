// The sixteen options of PrinterSetting by their member names, and the
// parsing of `settings get` and `settings set` arguments.
#pragma once

#include <prncfg.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prncfg::cli {

struct SettingOption {
  const char* name;                  // the member's name in prncfg.h
  uint32_t select;                   // its PRNCFG_SELECT_* bit
  uint32_t PrinterSetting::*member;  // where it lives in the record
  uint8_t switchNumber;             // the memory switch bit it stands for
  uint8_t bit;                       // 1 to 8
  bool inverted;                     // the member is the negation of the bit
};

// All sixteen, in the order of the record.
const std::vector<SettingOption>& SettingOptions();

const SettingOption* FindSettingOption(std::string_view name);

struct SettingChoice {
  const SettingOption* option;
  bool on;
};

// `settings get`: the options named, each once, all sixteen when none.
// Throws a usage Failure for an unknown name.
std::vector<const SettingOption*> ParseSettingNames(const std::vector<std::string>& args);

// `settings set`: NAME=on|off arguments. Throws a usage Failure for a
// malformed argument, an unknown name, an option given twice, or two options
// that reach the same switch bit and ask for different values of it (the
// library would silently let the later one in its order win).
std::vector<SettingChoice> ParseSettingAssignments(const std::vector<std::string>& args);

// A record whose selectMask selects exactly the chosen options, set as chosen.
PrinterSetting SettingFor(const std::vector<SettingChoice>& choices);

}  // namespace prncfg::cli
