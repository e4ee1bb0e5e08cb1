// The sixteen options of PrinterSetting by their member names, taken from the
// library's option table, and the parsing of `settings` arguments.
#pragma once

#include <prncfg.h>
#include <prncfg_options.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prncfg::cli {

// All sixteen, in switch and bit order.
const std::vector<const PrncfgOption*>& SettingOptions();

// The option of that name, matched without regard to case; null for none.
const PrncfgOption* FindSettingOption(std::string_view name);

struct SettingChoice {
  const PrncfgOption* option;
  bool on;
};

// `settings get`: the options named, each once, all sixteen when none.
// Throws a usage Failure for an unknown name, suggesting a near one.
std::vector<const PrncfgOption*> ParseSettingNames(const std::vector<std::string>& args);

// `settings set`: NAME=on|off arguments. Throws a usage Failure for a
// malformed argument, an unknown name, an option given both on and off (the
// same choice repeated counts once), or two options
// that reach the same switch bit and ask for different values of it (the
// library would silently let the later one in its order win).
std::vector<SettingChoice> ParseSettingAssignments(const std::vector<std::string>& args);

// A record whose selectMask selects exactly the chosen options, set as chosen.
PrinterSetting SettingFor(const std::vector<SettingChoice>& choices);

}  // namespace prncfg::cli
