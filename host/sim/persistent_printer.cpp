// The state file of a persistent printer: loading with a sentence for every
// flaw, and saving through a temporary file renamed over the old one.
#include "sim/persistent_printer.h"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "files/file_safety.h"
#include "files/model_file.h"
#include "files/strict_json.h"

namespace prncfg::host {
namespace {

constexpr int kMaxSwitches = 255;

// Bits 8..1 as eight characters, bit 8 first.
std::string BitText(uint8_t value) {
  std::string text(8, '0');
  for (int bit = 8; bit >= 1; --bit) {
    if (value & (1u << (bit - 1))) text[8 - bit] = '1';
  }
  return text;
}

bool ParseBitText(const std::string& text, uint8_t* value) {
  if (text.size() != 8) return false;
  uint8_t result = 0;
  for (size_t i = 0; i < 8; ++i) {
    if (text[i] != '0' && text[i] != '1') return false;
    if (text[i] == '1') result |= static_cast<uint8_t>(1u << (7 - i));
  }
  *value = result;
  return true;
}

// A switch number key: decimal, no sign, no leading zero, 1..255.
bool ParseSwitchKey(const std::string& key, int* number) {
  if (key.empty() || key.size() > 3 || key[0] == '0') return false;
  int result = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  if (result < 1 || result > kMaxSwitches) return false;
  *number = result;
  return true;
}

}  // namespace

PersistentPrinter::PersistentPrinter(SimOptions options)
    : VirtualPrinter(PrinterOptions{options.switches, options.faults}),
      stateFile_(std::move(options.stateFile)) {
  if (!options.model.empty()) TakeModel(options.model);
  if (stateFile_.empty()) return;
  if (files::FileLock::Acquire(stateFile_, options.lockWaitMs, lock_) ==
      files::FileLock::Outcome::kBusy) {
    throw StateFileInUse("The state file " + stateFile_ +
                         " is in use by another virtual printer (another prncfg or a prncfg-sim); "
                         "try again once it has finished.");
  }
  LoadState();
  stored_ = Switches();
}

PersistentPrinter::~PersistentPrinter() = default;

void PersistentPrinter::TakeModel(const std::string& name) {
  files::Model model;
  const std::string reason = files::LoadModel(name, model);
  if (!reason.empty()) throw SimError(reason + ".");
  for (const auto& field : model.fields) {
    if (field.switchNumber > SwitchCount()) SetSwitchCount(field.switchNumber);
    uint8_t value = Switch(field.switchNumber);
    const std::string digits =
        field.defaultValue.empty() ? std::string() : *field.DigitsOf(field.defaultValue);
    uint8_t mask = 0;
    for (size_t i = 0; i < field.bits.size(); ++i) {
      const auto bit = static_cast<uint8_t>(1u << (field.bits[i] - 1));
      mask |= bit;
      if (!digits.empty() && digits[i] == '1') value |= bit;
    }
    SetSwitch(field.switchNumber, value);
    if (field.readOnly) {
      SetReadOnlyBits(field.switchNumber,
                      static_cast<uint8_t>(ReadOnlyBits(field.switchNumber) | mask));
    }
  }
}

void PersistentPrinter::LoadState() {
  std::string content;
  std::string reason;
  switch (files::ReadRegularFile(stateFile_, kMaxStateBytes, content, reason)) {
    case files::ReadOutcome::kRead:
      break;
    case files::ReadOutcome::kMissing:
      return;  // a fresh printer; the file is made on the first set
    default:
      throw SimError("Cannot read the state file " + stateFile_ + ": " + reason + ".");
  }
  const std::string bad = "The state file " + stateFile_ +
                          " is not a printer state (expected {\"switches\": {\"1\": "
                          "\"00000000\", ...}}): ";
  // Strictly: a byte after the document (a NUL), a key given twice, is a
  // file of another form, refused rather than read and rewritten.
  nlohmann::json document;
  const std::string flaw = files::ParseStrictJson(content, document);
  if (!flaw.empty()) throw SimError(bad + "it " + flaw);
  if (!document.is_object() || document.size() != 1 || !document.contains("switches") ||
      !document["switches"].is_object()) {
    throw SimError(bad + "it must be an object with the one member \"switches\".");
  }
  std::vector<std::pair<int, uint8_t>> loaded;
  for (const auto& [key, value] : document["switches"].items()) {
    int number = 0;
    if (!ParseSwitchKey(key, &number)) {
      throw SimError(bad + "\"" + key + "\" is not a switch number from 1 to 255.");
    }
    uint8_t bits = 0;
    if (!value.is_string() || !ParseBitText(value.get<std::string>(), &bits)) {
      throw SimError(bad + "switch " + key + " must be eight characters 0 or 1, bit 8 first.");
    }
    loaded.emplace_back(number, bits);
  }
  for (const auto& [number, bits] : loaded) {
    if (number > SwitchCount()) SetSwitchCount(number);
    SetSwitch(number, bits);
  }
}

std::string PersistentPrinter::StateJson() const {
  nlohmann::ordered_json switches = nlohmann::ordered_json::object();
  for (int number = 1; number <= SwitchCount(); ++number) {
    switches[std::to_string(number)] = BitText(Switch(number));
  }
  nlohmann::ordered_json document = {{"switches", switches}};
  return document.dump(2) + "\n";
}

void PersistentPrinter::OnSwitchesSet() {
  if (stateFile_.empty()) return;
  // Under the lock no other save of this file is under way: every temporary
  // file beside it is a leftover of a killed one.
  files::RemoveLeftovers(stateFile_);
  const std::string why = files::ReplaceRegularFile(stateFile_, StateJson());
  if (why.empty()) {
    saveError_.clear();
    stored_ = Switches();
    return;
  }
  saveError_ = "Cannot save the state file " + stateFile_ + ": " + why + ".";
  // The change is lost at the next start: it is lost now, as on a printer
  // that could not store it, so that a read-back shows it.
  for (int number = 1; number <= SwitchCount(); ++number) {
    SetSwitch(number, static_cast<size_t>(number) <= stored_.size() ? stored_[number - 1] : 0);
  }
}

std::vector<uint8_t> PersistentPrinter::Switches() const {
  std::vector<uint8_t> bits;
  for (int number = 1; number <= SwitchCount(); ++number) bits.push_back(Switch(number));
  return bits;
}

}  // namespace prncfg::host
