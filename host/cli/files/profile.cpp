// The one reader of profiles and backups: the strict JSON of the file rules,
// then every key checked by the format's rules, and the named options merged
// into the switches' wanted bits.
#include "cli/files/profile.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/files/backup_file.h"
#include "cli/files/model_choice.h"
#include "cli/output/failure.h"
#include "cli/output/listing.h"
#include "cli/output/suggestion.h"
#include "cli/printer/switch_text.h"
#include "files/strict_json.h"

namespace prncfg::cli {
namespace {

using nlohmann::json;
using prncfg::host::files::IsOneOf;
using prncfg::host::files::KnownList;

constexpr const char* kProfileKeys[] = {"format",   "version", "description", "switches",
                                        "settings", "model",   "fields"};
// A backup's own keys: the switches and when, where and by what it was made.
// Keys beyond these are ignored, so that a file of a later version reads.
constexpr const char* kBackupTextKeys[] = {"description", "created", "port", "prncfgVersion"};
constexpr const char* kSwitchKeys[] = {"number", "bits", "description", "bitDescriptions"};
// The most keys an object of a profile can hold: "settings" with every option,
// or "fields" with a field for every bit of every switch.
constexpr size_t kMaxProfileObjectKeys = std::size(kPrncfgOptions);
constexpr size_t kMaxProfileFieldKeys = 255 * 8;

// The option of exactly that name: a file says what it means, so a name in
// another case is an unknown name there (the command line forgives case).
const PrncfgOption* ExactOption(const std::string& name) {
  for (const PrncfgOption* option : SettingOptions()) {
    if (name == option->name) return option;
  }
  return nullptr;
}

// The value of a whole number: an integer, or a number with nothing after
// its point (5.0 is 5, as JSON Schema's "integer" counts it); nullopt else.
std::optional<double> Whole(const json& value) {
  if (value.is_number_integer()) return value.get<double>();
  if (value.is_number_float() && std::floor(value.get<double>()) == value.get<double>()) {
    return value.get<double>();
  }
  return std::nullopt;
}

// Where a wanted bit came from, for conflict messages: the key that asked for
// it and the value asked.
struct BitSource {
  std::string key;  // empty: nothing asked for the bit
  uint8_t value = PRNCFG_BIT_KEEP;
};

class SwitchFileReader {
 public:
  SwitchFileReader(const UserFile& file, const std::string& modelOption, bool upload = false)
      : file_(file), modelOption_(modelOption), upload_(upload) {
    profile_.path = file.path;
  }

  Profile Read(const std::string& content) {
    json doc;
    size_t widest = 0;
    const std::string flaw = host::files::ParseStrictJson(content, doc, &widest);
    if (!flaw.empty()) throw FileError(file_.Named() + " " + flaw);
    if (!doc.is_object()) {
      if (ForBackup()) NotABackup();
      Bad("", "the " + file_.kind + " must be a JSON object");
    }
    ReadFormat(doc);
    backup_ = profile_.format == kBackupFormat;
    for (const auto& [key, value] : doc.items()) {
      if (backup_ && IsOneOf(key, kBackupTextKeys)) Text(value, key);
      if (!backup_ && !IsOneOf(key, kProfileKeys)) {
        Bad(key, "is not a profile key (known: " + KnownList(kProfileKeys) + ")");
      }
    }
    if (doc.contains("description"))
      profile_.description = Text(doc.at("description"), "description");
    if (backup_) {
      const auto list = doc.find("switches");
      if (list == doc.end() || !list->is_array() || list->empty()) {
        Bad("switches", "must be a list of at least one switch");
      }
    }
    if (doc.contains("switches")) ReadSwitches(doc.at("switches"));
    const bool fields = !backup_ && doc.contains("fields");
    if (!backup_ && (doc.contains("settings") || fields)) {
      // No object of a profile holds more keys than its sixteen options (or
      // its fields, one per bit at most), so a wider one is refused here,
      // before the file is read again in the order-keeping structure that
      // gives the options in the file's order (switches only options reach
      // are added in that order).
      const size_t most = fields ? kMaxProfileFieldKeys : kMaxProfileObjectKeys;
      if (widest > most) {
        Bad("", "it holds an object of " + std::to_string(widest) +
                    " keys, more than any object of a profile has (" + std::to_string(most) + ")");
      }
      const auto ordered = nlohmann::ordered_json::parse(content);
      if (doc.contains("settings")) ReadSettings(doc.at("settings"), KeyOrder(ordered, "settings"));
      if (fields) ReadFields(doc, KeyOrder(ordered, "fields"));
    } else if (!backup_ && doc.contains("model")) {
      ModelOf(doc);
    }
    if (profile_.switches.empty()) {
      Bad("", "it wants nothing; give at least one entry in \"switches\" or \"settings\"");
    }
    return std::move(profile_);
  }

 private:
  [[noreturn]] void Bad(const std::string& key, const std::string& what) const {
    throw FileError(file_.Named() + " is not usable: " + (key.empty() ? "" : key + " ") + what +
                    ".");
  }

  // restore and diff read backups only, and say so in their own words.
  bool ForBackup() const { return file_.kind == kBackupFileKind; }
  [[noreturn]] void NotABackup() const {
    throw FileError(file_.Named() + " is not a prncfg switch backup (its \"format\" is not \"" +
                    kBackupFormat + "\"); prncfg apply takes profiles.");
  }

  void ReadFormat(const json& doc) {
    const auto format = doc.find("format");
    if (ForBackup() && (format == doc.end() || *format != kBackupFormat)) NotABackup();
    if (format == doc.end() || !format->is_string() ||
        (*format != kProfileFormat && *format != kBackupFormat)) {
      Bad("format", "must be \"" + std::string(kProfileFormat) + "\" (or \"" + kBackupFormat +
                        "\" for a backup file)");
    }
    profile_.format = format->get<std::string>();
    const auto version = doc.find("version");
    // 1.0 is the number 1 written another way; 1.5, "1" and true are not.
    const bool one = version != doc.end() && Whole(*version) == kProfileVersion;
    if (!one) {
      Bad("version", "must be " + std::to_string(kProfileVersion) +
                         (version == doc.end() ? "" : ", not " + version->dump()));
    }
  }

  std::string Text(const json& value, const std::string& key) const {
    if (!value.is_string()) Bad(key, "must be a string");
    return value.get<std::string>();
  }

  void ReadSwitches(const json& list) {
    if (!list.is_array()) Bad("switches", "must be a list of switches");
    for (size_t i = 0; i < list.size(); ++i) {
      ReadSwitch(list[i], "switches[" + std::to_string(i + 1) + "]");
    }
  }

  void ReadSwitch(const json& entry, const std::string& where) {
    if (!entry.is_object()) Bad(where, "must be an object with \"number\" and \"bits\"");
    for (const auto& [key, value] : entry.items()) {
      if (!IsOneOf(key, kSwitchKeys)) {
        Bad(where + "." + key, "is not a switch key (known: " + KnownList(kSwitchKeys) + ")");
      }
    }
    const auto found = entry.find("number");
    const auto number = found == entry.end() ? std::nullopt : Whole(*found);
    if (!number || *number < 1 || *number > 255) {
      Bad(where + ".number", "must be a switch number from 1 to 255");
    }
    const auto switchNumber = static_cast<uint8_t>(*number);
    // Numbers are 1..255, so a list longer than that fails here by its 256th
    // entry at the latest: the search stays short whatever the file's size.
    if (Find(switchNumber) != profile_.switches.end()) {
      Bad(where + ".number", "names switch " + std::to_string(switchNumber) + " a second time");
    }
    WantedSwitch wanted{};
    wanted.bits.number = switchNumber;
    const auto bits = entry.find("bits");
    if (bits == entry.end() || !bits->is_string() ||
        !ParseBits(bits->get<std::string>(), !backup_, wanted.bits)) {
      Bad(where + ".bits", backup_ ? "must be 8 characters 0 or 1, bit 8 first (a backup holds "
                                     "every bit; 2, leave the bit, is for profiles)"
                                   : "must be 8 characters 0, 1 or 2, bit 8 first (2 leaves the "
                                     "bit as it is)");
    }
    if (entry.contains("description")) {
      wanted.description = Text(entry.at("description"), where + ".description");
    }
    if (entry.contains("bitDescriptions")) {
      const std::string key = where + ".bitDescriptions";
      const json& descriptions = entry.at("bitDescriptions");
      if (!descriptions.is_object()) Bad(key, "must map bit numbers 1 to 8 to strings");
      for (const auto& [bit, text] : descriptions.items()) {
        if (bit.size() != 1 || bit[0] < '1' || bit[0] > '8') {
          Bad(key + "." + bit, "is not a bit number from 1 to 8");
        }
        wanted.bitDescriptions[static_cast<size_t>(bit[0] - '1')] = Text(text, key + "." + bit);
      }
    }
    for (size_t bit = 0; bit < 8; ++bit) {
      if (wanted.bits.bits[bit] != PRNCFG_BIT_KEEP) {
        Source(wanted.bits.number, bit) = {where + ".bits", wanted.bits.bits[bit]};
      }
    }
    profile_.switches.push_back(std::move(wanted));
  }

  // Each option becomes the bit it stands for; it may agree with what the
  // switch's bits or another option ask of that bit, never contradict it.
  void ReadSettings(const json& settings, const std::vector<std::string>& order) {
    if (!settings.is_object()) Bad("settings", "must map option names to \"on\" or \"off\"");
    for (const std::string& name : order) {
      const json& value = settings.at(name);
      const std::string key = "settings." + name;
      const PrncfgOption* option = ExactOption(name);
      if (option == nullptr) {
        const PrncfgOption* near = FindSettingOption(name);
        Bad(key, near != nullptr ? "is not an option name; it is written " + std::string(near->name)
                                 : "is not an option name; `prncfg settings get` lists all "
                                   "sixteen");
      }
      if (!value.is_string() || (value != "on" && value != "off")) {
        Bad(key, "must be \"on\" or \"off\"");
      }
      const uint8_t bitValue =
          (value == "on") != (option->polarity == PRNCFG_POLARITY_INVERTED) ? 1 : 0;
      const size_t bit = static_cast<size_t>(option->bit - 1);
      auto found = Find(option->switchNumber);
      if (found == profile_.switches.end()) {
        WantedSwitch added{};
        added.bits.number = option->switchNumber;
        std::fill(std::begin(added.bits.bits), std::end(added.bits.bits), PRNCFG_BIT_KEEP);
        profile_.switches.push_back(added);
        found = profile_.switches.end() - 1;
      }
      BitSource& source = Source(option->switchNumber, bit);
      if (!source.key.empty() && source.value != bitValue) {
        Bad(key, "asks for bit " + std::to_string(option->bit) + " of switch " +
                     std::to_string(option->switchNumber) + " to be " + std::to_string(bitValue) +
                     ", but " + source.key + " asks for " + std::to_string(source.value));
      }
      source = {key, bitValue};
      found->bits.bits[bit] = bitValue;
      if (found->options[bit] == nullptr) found->options[bit] = option;
    }
  }

  static std::vector<std::string> KeyOrder(const nlohmann::ordered_json& doc,
                                           const std::string& key) {
    std::vector<std::string> order;
    const auto object = doc.find(key);
    if (object != doc.end() && object->is_object()) {
      for (const auto& item : object->items()) order.push_back(item.key());
    }
    return order;
  }

  // The profile's own "model", checked to be a string; empty when none.
  std::string ModelOf(const json& doc) const {
    if (!doc.contains("model")) return "";
    const json& value = doc.at("model");
    if (!value.is_string() || value.get<std::string>().empty()) {
      Bad("model", "must be a model id or a model file");
    }
    const std::string named = value.get<std::string>();
    // An upload has no folder to find a model file from, and names nothing
    // to open: only an id on the search path.
    if (upload_ && host::files::NamesModelFile(named)) {
      Bad("model", "names a file; an uploaded profile names its model by its id");
    }
    return named;
  }

  // The model the fields are of: the profile's "model" (a file found from
  // the profile's folder, as its author would expect), or --model; both, of
  // two different models, are refused.
  Model FieldsModel(const json& doc) {
    const std::string named = ModelOf(doc);
    if (named.empty() && modelOption_.empty()) {
      Bad("fields", "need a model: give \"model\" in the profile or --model");
    }
    std::optional<Model> option;
    if (!modelOption_.empty()) option = LoadNamedModel(modelOption_);
    if (named.empty()) return std::move(*option);
    std::string value = named;
    const bool absolute =
        named[0] == '/' || named[0] == '\\' || (named.size() > 1 && named[1] == ':');
    if (host::files::NamesModelFile(named) && !absolute) {
      const auto slash = file_.path.find_last_of("/\\");
      if (slash != std::string::npos) value = file_.path.substr(0, slash + 1) + named;
    }
    Model model = LoadNamedModel(value);
    if (option && option->id != model.id) {
      throw FileError(file_.Named() + " is for the model " + model.id + ", but --model names " +
                      option->id + "; give one of them.");
    }
    return model;
  }

  // Each field becomes its bits; they may agree with what the switches, the
  // options or another field ask of those bits, never contradict it.
  void ReadFields(const json& doc, const std::vector<std::string>& order) {
    const json& fields = doc.at("fields");
    if (!fields.is_object()) Bad("fields", "must map the model's field names to their values");
    const Model model = FieldsModel(doc);
    profile_.model = model.id;
    for (const std::string& name : order) {
      const json& value = fields.at(name);
      const std::string key = "fields." + name;
      const ModelField* field = model.Find(name);
      if (field == nullptr) {
        std::vector<std::string> names;
        for (const auto& f : model.fields) names.push_back(f.name);
        const std::string nearest = Nearest(name, names);
        Bad(key, "is not a field of the model " + model.id +
                     (nearest.empty() ? "" : "; it is written " + nearest));
      }
      if (field->readOnly)
        Bad(key, "is read-only in the model " + model.id + "; it is never written");
      const auto digits =
          value.is_string() ? field->DigitsOf(value.get<std::string>()) : std::nullopt;
      if (!digits) {
        std::vector<std::string> values;
        for (const auto& v : field->Values()) values.push_back("\"" + v + "\"");
        Bad(key, "must be " + Listed(values, " or "));
      }
      auto found = Find(static_cast<uint8_t>(field->switchNumber));
      if (found == profile_.switches.end()) {
        WantedSwitch added{};
        added.bits.number = static_cast<uint8_t>(field->switchNumber);
        std::fill(std::begin(added.bits.bits), std::end(added.bits.bits), PRNCFG_BIT_KEEP);
        profile_.switches.push_back(added);
        found = profile_.switches.end() - 1;
      }
      for (size_t i = 0; i < field->bits.size(); ++i) {
        const int bit = field->bits[i];
        const uint8_t bitValue = (*digits)[i] == '1' ? 1 : 0;
        BitSource& source = Source(found->bits.number, static_cast<size_t>(bit - 1));
        if (!source.key.empty() && source.value != bitValue) {
          Bad(key, "asks for bit " + std::to_string(bit) + " of switch " +
                       std::to_string(field->switchNumber) + " to be " + std::to_string(bitValue) +
                       ", but " + source.key + " asks for " + std::to_string(source.value));
        }
        source = {key, bitValue};
        found->bits.bits[bit - 1] = bitValue;
      }
      found->fields.push_back({*field, value.get<std::string>()});
    }
  }

  std::vector<WantedSwitch>::iterator Find(uint8_t number) {
    return std::find_if(profile_.switches.begin(), profile_.switches.end(),
                        [number](const WantedSwitch& s) { return s.bits.number == number; });
  }

  BitSource& Source(uint8_t number, size_t bit) { return sources_[number][bit]; }

  const UserFile& file_;
  const std::string modelOption_;
  const bool upload_;
  bool backup_ = false;
  Profile profile_;
  std::map<uint8_t, std::array<BitSource, 8>> sources_;
};

}  // namespace

Profile ReadSwitchFile(const UserFile& file, const std::string& content,
                       const std::string& modelOption) {
  return SwitchFileReader(file, modelOption).Read(content);
}

Profile LoadProfile(const std::string& path, const std::string& modelOption) {
  const UserFile file{path, "profile"};
  return ReadSwitchFile(file, file.Read(), modelOption);
}

Profile ParseProfileText(const std::string& content, const std::string& name,
                         const std::string& modelOption) {
  const UserFile file{name, "profile"};
  return SwitchFileReader(file, modelOption, true).Read(content);
}

Profile DefaultsProfile(const Model& model) {
  Profile profile;
  profile.path = model.file;
  profile.format = kProfileFormat;
  profile.model = model.id;
  profile.heading = "Model " + model.id + " (" + model.name + "): factory defaults";
  profile.wantedBy = "the model " + model.id;
  for (const auto& field : model.fields) {
    if (field.readOnly || field.defaultValue.empty()) continue;
    auto found =
        std::find_if(profile.switches.begin(), profile.switches.end(),
                     [&](const WantedSwitch& s) { return s.bits.number == field.switchNumber; });
    if (found == profile.switches.end()) {
      WantedSwitch added{};
      added.bits.number = static_cast<uint8_t>(field.switchNumber);
      std::fill(std::begin(added.bits.bits), std::end(added.bits.bits), PRNCFG_BIT_KEEP);
      profile.switches.push_back(added);
      found = profile.switches.end() - 1;
    }
    const std::string digits = *field.DigitsOf(field.defaultValue);
    for (size_t i = 0; i < field.bits.size(); ++i) {
      found->bits.bits[field.bits[i] - 1] = digits[i] == '1' ? 1 : 0;
    }
    found->fields.push_back({field, field.defaultValue});
  }
  return profile;
}

}  // namespace prncfg::cli
