// The sixteen options by name for the settings commands, in the order of the
// record, and the checks of `settings get` and `settings set` arguments.
#include "cli/printer/setting_arguments.h"

#include <algorithm>
#include <tuple>

#include "cli/output/failure.h"
#include "cli/output/suggestion.h"

namespace prncfg::cli {
namespace {

// In switch and bit order, as the command reference's table shows them; of
// two options on one bit the direct one comes first, then by name.
std::vector<const PrncfgOption*> InSwitchOrder() {
  std::vector<const PrncfgOption*> options;
  for (const auto& option : kPrncfgOptions) options.push_back(&option);
  std::sort(options.begin(), options.end(), [](const PrncfgOption* a, const PrncfgOption* b) {
    return std::make_tuple(a->switchNumber, a->bit, a->polarity, std::string_view(a->name)) <
           std::make_tuple(b->switchNumber, b->bit, b->polarity, std::string_view(b->name));
  });
  return options;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

const PrncfgOption& RequireOption(std::string_view name) {
  const PrncfgOption* option = FindSettingOption(name);
  if (option != nullptr) return *option;
  std::vector<std::string> names;
  for (const auto* candidate : SettingOptions()) names.push_back(candidate->name);
  const std::string nearest = Nearest(name, names);
  if (!nearest.empty()) {
    throw UsageError("'" + std::string(name) + "' is not a setting; did you mean " + nearest +
                     "? `prncfg settings get` lists all sixteen.");
  }
  throw UsageError("'" + std::string(name) +
                   "' is not a setting; `prncfg settings get` lists all sixteen.");
}

// The value an option asks its switch bit to take.
int BitValue(const SettingChoice& choice) {
  return choice.on != (choice.option->polarity == PRNCFG_POLARITY_INVERTED) ? 1 : 0;
}

}  // namespace

const std::vector<const PrncfgOption*>& SettingOptions() {
  static const std::vector<const PrncfgOption*> options = InSwitchOrder();
  return options;
}

const PrncfgOption* FindSettingOption(std::string_view name) {
  for (const auto* option : SettingOptions()) {
    if (SameIgnoringCase(name, option->name)) return option;
  }
  return nullptr;
}

std::vector<const PrncfgOption*> ParseSettingNames(const std::vector<std::string>& args) {
  std::vector<const PrncfgOption*> options;
  if (args.empty()) {
    options = SettingOptions();
  }
  for (const auto& arg : args) {
    const PrncfgOption* option = &RequireOption(arg);
    if (std::find(options.begin(), options.end(), option) == options.end()) {
      options.push_back(option);
    }
  }
  return options;
}

std::vector<SettingChoice> ParseSettingAssignments(const std::vector<std::string>& args) {
  std::vector<SettingChoice> choices;
  for (const auto& arg : args) {
    const auto equals = arg.find('=');
    if (equals == std::string::npos) {
      throw UsageError("'" + arg + "': expected NAME=on or NAME=off.");
    }
    const std::string value = arg.substr(equals + 1);
    if (value != "on" && value != "off") {
      throw UsageError("'" + arg + "': the value must be on or off.");
    }
    const SettingChoice choice{&RequireOption(std::string_view(arg).substr(0, equals)),
                               value == "on"};
    bool repeated = false;
    for (const auto& earlier : choices) {
      if (earlier.option == choice.option) {
        if (earlier.on != choice.on) {
          throw UsageError(std::string(choice.option->name) +
                           " is given twice, as on and as off; give it once.");
        }
        repeated = true;  // the same choice again is made once
      }
      if (earlier.option->switchNumber == choice.option->switchNumber &&
          earlier.option->bit == choice.option->bit && BitValue(earlier) != BitValue(choice)) {
        throw UsageError(std::string(earlier.option->name) + " and " + choice.option->name +
                         " are the same bit of switch " +
                         std::to_string(choice.option->switchNumber) +
                         " and ask for different values of it; give one of them.");
      }
    }
    if (!repeated) choices.push_back(choice);
  }
  return choices;
}

PrinterSetting SettingFor(const std::vector<SettingChoice>& choices) {
  PrinterSetting setting{};
  for (const auto& choice : choices) {
    setting.selectMask |= choice.option->selectBit;
    PrncfgSetOptionValue(&setting, choice.option, choice.on ? 1u : 0u);
  }
  return setting;
}

}  // namespace prncfg::cli
