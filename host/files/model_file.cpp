// The model file reader: the strict JSON of every file, then each key by the
// format's rules, every refusal naming the file, the field and the reason.
#include "files/model_file.h"

#include <prncfg_options.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "files/strict_json.h"

namespace prncfg::host::files {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* kModelKeys[] = {"format", "version",     "model",
                                      "name",   "description", "fields"};
constexpr const char* kFieldKeys[] = {"name",    "label",   "switch",   "bits",       "on",
                                      "choices", "default", "readOnly", "description"};
// The widest object a model holds: the choices of a field of eight bits.
constexpr size_t kMaxModelObjectKeys = 256;
constexpr size_t kMaxIdLength = 64;
constexpr size_t kMaxFieldNameLength = 64;

// A refusal: its text is the reason, after the file's name.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Refuse(const std::string& why) { throw Refusal(why); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// A whole number (5.0 is 5, as JSON Schema's "integer" counts it).
std::optional<double> Whole(const ordered_json& value) {
  if (value.is_number_integer()) return value.get<double>();
  if (value.is_number_float() && std::floor(value.get<double>()) == value.get<double>()) {
    return value.get<double>();
  }
  return std::nullopt;
}

bool IsIdentifier(const std::string& name) {
  if (name.empty() || name.size() > kMaxFieldNameLength) return false;
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (!letter(name[0])) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string JoinValues(const std::vector<std::string>& values) {
  std::string text;
  for (const auto& value : values) text += (text.empty() ? "" : ", ") + value;
  return text;
}

class ModelReader {
 public:
  Model Read(const ordered_json& doc) {
    if (!doc.is_object()) Refuse("the model must be a JSON object");
    for (const auto& item : doc.items()) {
      if (!IsOneOf(item.key(), kModelKeys)) {
        Refuse(Quoted(item.key()) + " is not a model key (known: " + KnownList(kModelKeys) + ")");
      }
    }
    const auto format = doc.find("format");
    if (format == doc.end() || *format != kModelFormat) {
      Refuse("format must be \"" + std::string(kModelFormat) + "\"");
    }
    const auto version = doc.find("version");
    if (version == doc.end() || Whole(*version) != kModelVersion) {
      Refuse("version must be " + std::to_string(kModelVersion));
    }
    const auto id = doc.find("model");
    if (id == doc.end() || !id->is_string() || !IsModelId(id->get<std::string>())) {
      Refuse(
          "model must be an id of lowercase letters, digits, '.', '_' and '-', starting with "
          "a letter or digit, at most 64 characters");
    }
    model_.id = id->get<std::string>();
    const auto name = doc.find("name");
    if (name == doc.end() || !name->is_string() || name->get<std::string>().empty()) {
      Refuse("name must be a non-empty string");
    }
    model_.name = name->get<std::string>();
    if (doc.contains("description")) {
      if (!doc.at("description").is_string()) Refuse("description must be a string");
      model_.description = doc.at("description").get<std::string>();
    }
    const auto fields = doc.find("fields");
    if (fields == doc.end() || !fields->is_array() || fields->empty()) {
      Refuse("fields must be a list of at least one field");
    }
    for (size_t i = 0; i < fields->size(); ++i) ReadField((*fields)[i], i + 1);
    return std::move(model_);
  }

 private:
  void ReadField(const ordered_json& entry, size_t place) {
    const std::string where = "fields[" + std::to_string(place) + "]";
    if (!entry.is_object()) Refuse(where + " must be an object");
    const auto nameAt = entry.find("name");
    if (nameAt == entry.end() || !nameAt->is_string() ||
        !IsIdentifier(nameAt->get<std::string>())) {
      Refuse(where +
             ".name must be an identifier of letters, digits and _, not starting with a "
             "digit, at most 64 characters");
    }
    ModelField field;
    field.name = nameAt->get<std::string>();
    const std::string prefix = "field " + field.name + ": ";
    const auto bad = [&](const std::string& why) { Refuse(prefix + why); };
    for (const auto& item : entry.items()) {
      if (!IsOneOf(item.key(), kFieldKeys)) {
        bad(Quoted(item.key()) + " is not a field key (known: " + KnownList(kFieldKeys) + ")");
      }
    }
    for (const auto& other : model_.fields) {
      if (SameIgnoringCase(other.name, field.name)) {
        bad("the name is already that of field " + other.name);
      }
    }
    for (const PrncfgOption& option : kPrncfgOptions) {
      if (SameIgnoringCase(option.name, field.name)) {
        bad("the name is that of the option " + std::string(option.name));
      }
    }
    const auto label = entry.find("label");
    if (label == entry.end() || !label->is_string() || label->get<std::string>().empty()) {
      bad("label must be a non-empty string");
    }
    field.label = label->get<std::string>();
    if (entry.contains("description")) {
      if (!entry.at("description").is_string()) bad("description must be a string");
      field.description = entry.at("description").get<std::string>();
    }
    const auto number = entry.find("switch");
    const auto whole = number == entry.end() ? std::nullopt : Whole(*number);
    if (!whole || *whole < 1 || *whole > 255) bad("switch must be a switch number from 1 to 255");
    field.switchNumber = static_cast<int>(*whole);
    const auto bits = entry.find("bits");
    if (bits == entry.end() || !bits->is_array() || bits->empty() || bits->size() > 8) {
      bad("bits must be a list of 1 to 8 bit numbers from 1 to 8");
    }
    for (const auto& bit : *bits) {
      const auto value = Whole(bit);
      if (!value || *value < 1 || *value > 8) {
        bad("bits must be a list of 1 to 8 bit numbers from 1 to 8");
      }
      const int n = static_cast<int>(*value);
      if (std::find(field.bits.begin(), field.bits.end(), n) != field.bits.end()) {
        bad("bits names bit " + std::to_string(n) + " twice");
      }
      field.bits.push_back(n);
    }
    const auto choices = entry.find("choices");
    field.flag = choices == entry.end();
    if (field.flag) {
      if (field.bits.size() != 1) {
        bad("a flag (a field without choices) has exactly one bit, not " +
            std::to_string(field.bits.size()));
      }
      if (entry.contains("on")) {
        const auto& on = entry.at("on");
        if (on != "0" && on != "1") bad("on must be \"0\" or \"1\"");
        field.onDigit = on.get<std::string>()[0];
      }
    } else {
      if (entry.contains("on"))
        bad("on is for flags; a field with choices spells each value's digits");
      ReadChoices(*choices, field, bad);
    }
    if (entry.contains("default")) {
      const auto& value = entry.at("default");
      const auto values = field.Values();
      if (!value.is_string() ||
          std::find(values.begin(), values.end(), value.get<std::string>()) == values.end()) {
        bad("default " + value.dump() + " is not one of its values (" + JoinValues(values) + ")");
      }
      field.defaultValue = value.get<std::string>();
    }
    if (entry.contains("readOnly")) {
      if (!entry.at("readOnly").is_boolean()) bad("readOnly must be true or false");
      field.readOnly = entry.at("readOnly").get<bool>();
    }
    for (const int bit : field.bits) {
      const auto [at, added] = owners_.emplace(std::make_pair(field.switchNumber, bit), field.name);
      if (!added) {
        bad("bit " + std::to_string(bit) + " of switch " + std::to_string(field.switchNumber) +
            " is also in field " + at->second);
      }
    }
    model_.fields.push_back(std::move(field));
  }

  template <typename Bad>
  void ReadChoices(const ordered_json& choices, ModelField& field, const Bad& bad) {
    const size_t n = field.bits.size();
    const size_t most = size_t{1} << n;
    if (!choices.is_object() || choices.empty() || choices.size() > most) {
      bad("choices must map 1 to " + std::to_string(most) + " labels to " + std::to_string(n) +
          (n == 1 ? " digit" : " digits") + " each");
    }
    for (const auto& item : choices.items()) {
      const std::string& label = item.key();
      if (label.empty()) bad("a choice's label must not be empty");
      if (label.rfind("unknown (", 0) == 0) {
        bad("choice " + Quoted(label) + " would read as a pattern no choice names");
      }
      const auto& value = item.value();
      if (!value.is_string() ||
          value.get<std::string>().find_first_not_of("01") != std::string::npos) {
        bad("choice " + Quoted(label) + " must be a string of digits 0 and 1");
      }
      const std::string digits = value.get<std::string>();
      if (digits.size() != n) {
        bad("choice " + Quoted(label) + " has " + std::to_string(digits.size()) +
            (digits.size() == 1 ? " digit" : " digits") + " for " + std::to_string(n) +
            (n == 1 ? " bit" : " bits"));
      }
      for (const auto& [otherLabel, otherDigits] : field.choices) {
        if (SameIgnoringCase(otherLabel, label)) {
          bad("choices " + Quoted(otherLabel) + " and " + Quoted(label) + " differ only in case");
        }
        if (otherDigits == digits) {
          bad("choices " + Quoted(otherLabel) + " and " + Quoted(label) + " are both " + digits);
        }
      }
      field.choices.emplace_back(label, digits);
    }
  }

  Model model_;
  std::map<std::pair<int, int>, std::string> owners_;
};

}  // namespace

bool IsModelId(const std::string& id) {
  if (id.empty() || id.size() > kMaxIdLength) return false;
  const auto lowerOrDigit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!lowerOrDigit(id[0])) return false;
  return std::all_of(id.begin(), id.end(),
                     [&](char c) { return lowerOrDigit(c) || c == '.' || c == '_' || c == '-'; });
}

std::vector<std::string> ModelField::Values() const {
  if (flag) return {"on", "off"};
  std::vector<std::string> values;
  for (const auto& choice : choices) values.push_back(choice.first);
  return values;
}

std::string ModelField::ValueOf(const std::string& digits) const {
  if (flag) return digits.size() == 1 && digits[0] == onDigit ? "on" : "off";
  for (const auto& [label, pattern] : choices) {
    if (pattern == digits) return label;
  }
  return "unknown (" + digits + ")";
}

std::optional<std::string> ModelField::DigitsOf(const std::string& value) const {
  if (flag) {
    if (value == "on") return std::string(1, onDigit);
    if (value == "off") return std::string(1, onDigit == '1' ? '0' : '1');
    return std::nullopt;
  }
  for (const auto& [label, pattern] : choices) {
    if (label == value) return pattern;
  }
  return std::nullopt;
}

std::string ModelField::DigitsIn(const uint8_t (&switchBits)[8]) const {
  std::string digits;
  for (const int bit : bits) digits += switchBits[bit - 1] == 1 ? '1' : '0';
  return digits;
}

const ModelField* Model::Find(const std::string& name) const {
  for (const auto& field : fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

std::string ParseModel(const std::string& content, const std::string& file, Model& model) {
  const std::string prefix = file + ": ";
  json strict;
  size_t widest = 0;
  std::string flaw = ParseStrictJson(content, strict, &widest);
  if (!flaw.empty()) {
    if (flaw.back() == '.') flaw.pop_back();
    return prefix + "the file " + flaw;
  }
  if (widest > kMaxModelObjectKeys) {
    return prefix + "it holds an object of " + std::to_string(widest) +
           " keys, more than any object of a model has (" + std::to_string(kMaxModelObjectKeys) +
           ")";
  }
  try {
    // The choices keep the file's order: the strict reader's objects are
    // sorted, so the file, now known to be small and sound, is read again.
    model = ModelReader().Read(ordered_json::parse(content));
  } catch (const Refusal& refusal) {
    return prefix + refusal.what();
  }
  model.file = file;
  return "";
}

}  // namespace prncfg::host::files
