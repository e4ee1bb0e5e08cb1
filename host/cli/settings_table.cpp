#include "settings_table.h"

#include <algorithm>

#include "exit_status.h"

namespace prncfg::cli {
namespace {

// What each option means in switch bits follows from its name: switchNBitM
// is bit M of switch N, and an Inverted member is the bit's negation.
const std::vector<SettingOption> kOptions = {
    {"switch5Bit3", PRNCFG_SELECT_SWITCH5_BIT3, &PrinterSetting::switch5Bit3, 5, 3, false},
    {"switch5Bit4", PRNCFG_SELECT_SWITCH5_BIT4, &PrinterSetting::switch5Bit4, 5, 4, false},
    {"switch6Bit1", PRNCFG_SELECT_SWITCH6_BIT1, &PrinterSetting::switch6Bit1, 6, 1, false},
    {"switch8Bit3", PRNCFG_SELECT_SWITCH8_BIT3, &PrinterSetting::switch8Bit3, 8, 3, false},
    {"switch8Bit8Inverted", PRNCFG_SELECT_SWITCH8_BIT8_INVERTED,
     &PrinterSetting::switch8Bit8Inverted, 8, 8, true},
    {"switch6Bit1Alt", PRNCFG_SELECT_SWITCH6_BIT1_ALT, &PrinterSetting::switch6Bit1Alt, 6, 1,
     false},
    {"switch1Bit1", PRNCFG_SELECT_SWITCH1_BIT1, &PrinterSetting::switch1Bit1, 1, 1, false},
    {"switch1Bit5", PRNCFG_SELECT_SWITCH1_BIT5, &PrinterSetting::switch1Bit5, 1, 5, false},
    {"switch8Bit1Inverted", PRNCFG_SELECT_SWITCH8_BIT1_INVERTED,
     &PrinterSetting::switch8Bit1Inverted, 8, 1, true},
    {"switch8Bit8", PRNCFG_SELECT_SWITCH8_BIT8, &PrinterSetting::switch8Bit8, 8, 8, false},
    {"switch5Bit1Inverted", PRNCFG_SELECT_SWITCH5_BIT1_INVERTED,
     &PrinterSetting::switch5Bit1Inverted, 5, 1, true},
    {"switch8Bit1", PRNCFG_SELECT_SWITCH8_BIT1, &PrinterSetting::switch8Bit1, 8, 1, false},
    {"switch8Bit2", PRNCFG_SELECT_SWITCH8_BIT2, &PrinterSetting::switch8Bit2, 8, 2, false},
    {"switch8Bit4", PRNCFG_SELECT_SWITCH8_BIT4, &PrinterSetting::switch8Bit4, 8, 4, false},
    {"switch8Bit5", PRNCFG_SELECT_SWITCH8_BIT5, &PrinterSetting::switch8Bit5, 8, 5, false},
    {"switch8Bit6Inverted", PRNCFG_SELECT_SWITCH8_BIT6_INVERTED,
     &PrinterSetting::switch8Bit6Inverted, 8, 6, true},
};

const SettingOption& RequireOption(std::string_view name) {
  const SettingOption* option = FindSettingOption(name);
  if (option == nullptr) {
    throw UsageError("'" + std::string(name) +
                     "' is not a setting; `prncfg settings get` lists all sixteen.");
  }
  return *option;
}

// The value an option asks its switch bit to take.
int BitValue(const SettingChoice& choice) { return choice.on != choice.option->inverted ? 1 : 0; }

}  // namespace

const std::vector<SettingOption>& SettingOptions() { return kOptions; }

const SettingOption* FindSettingOption(std::string_view name) {
  for (const auto& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

std::vector<const SettingOption*> ParseSettingNames(const std::vector<std::string>& args) {
  std::vector<const SettingOption*> options;
  if (args.empty()) {
    for (const auto& option : kOptions) options.push_back(&option);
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
    setting.selectMask |= choice.option->select;
    setting.*(choice.option->member) = choice.on ? 1u : 0u;
  }
  return setting;
}

}  // namespace prncfg::cli
