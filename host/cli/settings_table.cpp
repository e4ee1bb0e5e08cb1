// The sixteen options by name for the settings commands, in the order of the
// record, and the checks of `settings get` and `settings set` arguments.
#include "settings_table.h"

#include <algorithm>

#include "exit_status.h"

namespace prncfg::cli {
namespace {

// The library's rows come in switch order; people read them in the order of
// the record's members, as prncfg.h lists them.
std::vector<const SettingOption*> InRecordOrder() {
  std::vector<const SettingOption*> options;
  for (const auto& option : kPrncfgOptions) options.push_back(&option);
  std::sort(options.begin(), options.end(),
            [](const SettingOption* a, const SettingOption* b) { return a->offset < b->offset; });
  return options;
}

const SettingOption& RequireOption(std::string_view name) {
  const SettingOption* option = FindSettingOption(name);
  if (option == nullptr) {
    throw UsageError("'" + std::string(name) +
                     "' is not a setting; `prncfg settings get` lists all sixteen.");
  }
  return *option;
}

// The value an option asks its switch bit to take.
int BitValue(const SettingChoice& choice) {
  return choice.on != (choice.option->polarity == PRNCFG_POLARITY_INVERTED) ? 1 : 0;
}

}  // namespace

const std::vector<const SettingOption*>& SettingOptions() {
  static const std::vector<const SettingOption*> options = InRecordOrder();
  return options;
}

const SettingOption* FindSettingOption(std::string_view name) {
  for (const auto* option : SettingOptions()) {
    if (name == option->name) return option;
  }
  return nullptr;
}

std::vector<const SettingOption*> ParseSettingNames(const std::vector<std::string>& args) {
  std::vector<const SettingOption*> options;
  if (args.empty()) {
    options = SettingOptions();
  }
  for (const auto& arg : args) {
    const SettingOption* option = &RequireOption(arg);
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
    for (const auto& earlier : choices) {
      if (earlier.option == choice.option) {
        throw UsageError(std::string(choice.option->name) + " is given twice.");
      }
      if (earlier.option->switchNumber == choice.option->switchNumber &&
          earlier.option->bit == choice.option->bit && BitValue(earlier) != BitValue(choice)) {
        throw UsageError(std::string(earlier.option->name) + " and " + choice.option->name +
                         " are the same bit of switch " +
                         std::to_string(choice.option->switchNumber) +
                         " and ask for different values of it; give one of them.");
      }
    }
    choices.push_back(choice);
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
