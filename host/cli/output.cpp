#include "output.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "switch_text.h"

namespace prncfg::cli {
namespace {

using nlohmann::ordered_json;

std::string Hex(uint8_t value) {
  static const char kDigits[] = "0123456789abcdef";
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

ordered_json SwitchJson(const MemorySwitchRecord& record) {
  const uint8_t value = SwitchValue(record);
  return {
      {"number", record.number}, {"bits", BitsText(record)}, {"value", value}, {"hex", Hex(value)}};
}

ordered_json SwitchListJson(const std::vector<MemorySwitchRecord>& records) {
  ordered_json list = ordered_json::array();
  for (const auto& record : records) list.push_back(SwitchJson(record));
  return list;
}

// A written record may hold 2 (leave the bit as it is), so it has no value.
ordered_json WrittenListJson(const std::vector<MemorySwitchRecord>& records) {
  ordered_json list = ordered_json::array();
  for (const auto& record : records) {
    list.push_back({{"number", record.number}, {"bits", BitsText(record)}});
  }
  return list;
}

// A file name or a file's content may hold bytes that are not UTF-8; they
// are shown as U+FFFD rather than let the JSON library throw.
std::string JsonText(const ordered_json& doc) {
  return doc.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

ordered_json Envelope(const std::string& command) { return {{"ok", true}, {"command", command}}; }

// null for an empty string.
ordered_json StringOrNull(const std::string& path) {
  return path.empty() ? ordered_json(nullptr) : ordered_json(path);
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

std::string Where(const SettingOption& option) {
  return "switch " + std::to_string(option.switch_number) + " bit " + std::to_string(option.bit) +
         (option.inverted ? ", inverted" : "");
}

std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

}  // namespace

void Output::Print(const std::string& text) {
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
}

void Output::Switches(const std::vector<MemorySwitchRecord>& records) {
  if (json_) {
    auto doc = Envelope(command_);
    doc["switches"] = SwitchListJson(records);
    Print(JsonText(doc));
    return;
  }
  Print(SwitchTable(records));
}

void Output::Written(const std::vector<MemorySwitchRecord>& records, const std::string& file,
                     const std::string& backup) {
  if (json_) {
    auto doc = Envelope(command_);
    if (!file.empty()) doc["file"] = file;
    doc["written"] = WrittenListJson(records);
    doc["backup"] = StringOrNull(backup);
    Print(JsonText(doc));
    return;
  }
  if (quiet_) return;
  std::string text;
  if (!backup.empty()) text += "Saved the switches' previous bits to " + backup + ".\n";
  text += "Wrote " + std::to_string(records.size()) +
          (records.size() == 1 ? " switch" : " switches") + (file.empty() ? "" : " from " + file) +
          " (bits 8..1, 2 = left as it was):\n";
  for (const auto& record : records) {
    char line[64];
    std::snprintf(line, sizeof line, "%6u  %s\n", static_cast<unsigned>(record.number),
                  BitsText(record).c_str());
    text += line;
  }
  Print(text);
}

void Output::Settings(const std::vector<const SettingOption*>& options,
                      const PrinterSetting& setting) {
  if (json_) {
    auto doc = Envelope(command_);
    doc["settings"] = ordered_json::object();
    for (const auto* option : options) {
      doc["settings"][option->name] = setting.*(option->member) != 0;
    }
    Print(JsonText(doc));
    return;
  }
  std::string text;
  for (const auto* option : options) {
    text += Padded(option->name, 21) + Padded(setting.*(option->member) != 0 ? "on" : "off", 5) +
            Where(*option) + "\n";
  }
  Print(text);
}

void Output::SettingsWritten(const std::vector<SettingChoice>& choices, bool skip_enter,
                             bool skip_exit) {
  if (json_) {
    auto doc = Envelope(command_);
    doc["settings"] = ordered_json::object();
    for (const auto& choice : choices) doc["settings"][choice.option->name] = choice.on;
    doc["skipEnter"] = skip_enter;
    doc["skipExit"] = skip_exit;
    Print(JsonText(doc));
    return;
  }
  if (quiet_) return;
  std::string text = "Wrote " + std::to_string(choices.size()) +
                     (choices.size() == 1 ? " setting:\n" : " settings:\n");
  for (const auto& choice : choices) {
    text += "  " + Padded(choice.option->name, 21) + Padded(choice.on ? "on" : "off", 5) +
            Where(*choice.option) + "\n";
  }
  if (skip_exit) {
    text += "User setting mode was not ended (--skip-exit); the printer stays in it.\n";
  }
  Print(text);
}

void Output::BackedUp(const std::string& file, const std::vector<MemorySwitchRecord>& records) {
  if (json_) {
    auto doc = Envelope(command_);
    doc["file"] = file;
    doc["switches"] = SwitchListJson(records);
    Print(JsonText(doc));
    return;
  }
  if (quiet_) return;
  Print("Saved " + std::to_string(records.size()) +
        (records.size() == 1 ? " switch" : " switches") + " to " + file + ":\n" +
        SwitchTable(records));
}

void Output::Diff(const std::string& file, size_t compared,
                  const std::vector<SwitchDifference>& differences) {
  if (json_) {
    auto doc = Envelope(command_);
    doc["file"] = file;
    doc["compared"] = compared;
    doc["same"] = differences.empty();
    doc["differences"] = ordered_json::array();
    for (const auto& d : differences) {
      doc["differences"].push_back({{"number", d.number},
                                    {"printer", d.printer_bits},
                                    {"file", d.file_bits},
                                    {"bits", d.bits}});
    }
    Print(JsonText(doc));
    return;
  }
  if (quiet_) return;
  if (differences.empty()) {
    Print("The printer matches " + file + " (" + std::to_string(compared) +
          (compared == 1 ? " switch).\n" : " switches).\n"));
    return;
  }
  std::string text = "switch  printer   file      differing bits\n";
  for (const auto& d : differences) {
    char line[64];
    std::snprintf(line, sizeof line, "%6u  %s  %s  ", static_cast<unsigned>(d.number),
                  d.printer_bits.c_str(), d.file_bits.c_str());
    text += line;
    for (size_t i = 0; i < d.bits.size(); ++i) {
      text += (i == 0 ? "" : ",") + std::to_string(d.bits[i]);
    }
    text += "\n";
  }
  Print(text);
}

void Output::Error(const Failure& failure) {
  if (json_) {
    ordered_json doc = {{"ok", false}, {"command", StringOrNull(command_)}};
    doc["error"] = {
        {"kind", FailureKindName(failure.kind())},
        {"message", failure.what()},
        {"code", failure.result_code() ? ordered_json(*failure.result_code()) : nullptr},
        {"mayBeInUserSettingMode", failure.may_be_in_user_mode()},
    };
    doc["exitStatus"] = failure.exit_status();
    Print(JsonText(doc));
    return;
  }
  std::fprintf(err_, "prncfg: %s\n", failure.what());
  std::fflush(err_);
}

}  // namespace prncfg::cli
