// `prncfg settings get` and `settings set`: the sixteen printer options by
// their member names, read and written through the library's record.
#include "cli/commands/commands.h"
#include "cli/printer/read_back.h"
#include "cli/printer/setting_arguments.h"

namespace prncfg::cli {
namespace {

std::string Where(const PrncfgOption& option) {
  return "switch " + std::to_string(option.switchNumber) + " bit " + std::to_string(option.bit) +
         (option.polarity == PRNCFG_POLARITY_INVERTED ? ", inverted" : "");
}

void Verify(Session& session, const std::vector<SettingChoice>& choices) {
  PrinterSetting held = SettingFor({});
  for (const auto& choice : choices) held.selectMask |= choice.option->selectBit;
  ReadBack("the settings", [&] { session.GetSetting(held); });
  std::vector<NotHeld> notHeld;
  for (const auto& choice : choices) {
    const bool on = PrncfgOptionValue(&held, choice.option) != 0;
    if (on == choice.on) continue;
    notHeld.push_back({{{"name", choice.option->name}, {"written", choice.on}, {"holds", on}},
                       std::string(" ") + choice.option->name + " is " + (on ? "on" : "off") +
                           " where " + (choice.on ? "on" : "off") + " was sent."});
  }
  RequireHeld(notHeld, "The printer did not take the settings: read back, they are not as sent.",
              " Check that the printer accepts user setting mode (without --skip-enter "
              "unless it is already in it).");
}

int RunGet(const Invocation& in) {
  const auto options = ParseSettingNames(in.arguments.List("names"));
  PrinterSetting setting{};
  for (const auto* option : options) setting.selectMask |= option->selectBit;
  Session session(in.global);
  session.GetSetting(setting);
  if (in.output.Json()) {
    ordered_json settings = ordered_json::object();
    for (const auto* option : options) {
      settings[option->name] = PrncfgOptionValue(&setting, option) != 0;
    }
    in.output.Document({{"settings", settings}});
    return kExitOk;
  }
  std::string text;
  for (const auto* option : options) {
    text += Padded(option->name, 21) +
            Padded(PrncfgOptionValue(&setting, option) != 0 ? "on" : "off", 5) + Where(*option) +
            "\n";
  }
  in.output.Text(text);
  return kExitOk;
}

int RunSet(const Invocation& in) {
  const auto choices = ParseSettingAssignments(in.arguments.List("assignments"));
  const bool skipEnter = in.arguments.Flag("--skip-enter");
  const bool skipExit = in.arguments.Flag("--skip-exit");
  PrinterSetting setting = SettingFor(choices);
  setting.skipEnter = skipEnter ? 1 : 0;
  setting.skipExit = skipExit ? 1 : 0;
  Session session(in.global);
  session.SetSetting(setting);
  // A printer left in user setting mode is not read; otherwise the options
  // are read back, so that a printer that ignored the set is not reported as
  // changed.
  if (!skipExit && !in.arguments.Flag("--no-verify")) Verify(session, choices);
  if (in.output.Json()) {
    ordered_json settings = ordered_json::object();
    for (const auto& choice : choices) settings[choice.option->name] = choice.on;
    in.output.Document({{"settings", settings}, {"skipEnter", skipEnter}, {"skipExit", skipExit}});
    return kExitOk;
  }
  if (in.output.Quiet()) return kExitOk;
  std::string text = "Wrote " + std::to_string(choices.size()) +
                     (choices.size() == 1 ? " setting:\n" : " settings:\n");
  for (const auto& choice : choices) {
    text += "  " + Padded(choice.option->name, 21) + Padded(choice.on ? "on" : "off", 5) +
            Where(*choice.option) + "\n";
  }
  if (skipExit) {
    text += "User setting mode was not ended (--skip-exit); the printer stays in it.\n";
  }
  in.output.Text(text);
  return kExitOk;
}

}  // namespace

const Command kSettingsGetCommand{
    "settings get",
    "Show printer settings (default all sixteen)",
    {Positional("names", "NAME", "Option names, for example switch5Bit3", ValueKind::kSettingName,
                false, true)},
    {{"prncfg settings get", "all sixteen options with their switch bits"},
     {"prncfg settings get switch5Bit3 switch8Bit1Inverted", "two of them"}},
    RunGet,
};

const Command kSettingsSetCommand{
    "settings set",
    "Change printer settings in one set command",
    {Positional("assignments", "NAME=on|off", "NAME=on or NAME=off", ValueKind::kSettingChoice,
                true, true),
     Flag("--skip-enter", "Do not send the command that enters user setting mode"),
     Flag("--skip-exit",
          "Do not send the command that ends user setting mode (the settings are not read back)"),
     Flag("--no-verify", "Do not read the settings back to check them")},
    {{"prncfg settings set switch5Bit3=on", "one option; the others stay as they are"},
     {"prncfg settings set switch8Bit6Inverted=off --skip-exit",
      "and leave the printer in user setting mode"}},
    RunSet,
};

}  // namespace prncfg::cli
