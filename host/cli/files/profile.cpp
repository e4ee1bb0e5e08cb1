// Loading a profile: JSON parsing with duplicate keys refused, every key
// checked, and the named options merged into the switches' wanted bits.
#include "cli/files/profile.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "cli/files/backup_file.h"
#include "cli/output/exit_status.h"
#include "cli/printer/switch_text.h"

namespace prncfg::cli {
namespace {

using nlohmann::ordered_json;

constexpr const char* kProfileKeys[] = {"format", "version", "description", "switches", "settings"};
constexpr const char* kSwitchKeys[] = {"number", "bits", "description", "bitDescriptions"};

template <size_t N>
bool IsOneOf(const std::string& key, const char* const (&known)[N]) {
  return std::find(std::begin(known), std::end(known), key) != std::end(known);
}

template <size_t N>
std::string KnownList(const char* const (&known)[N]) {
  std::string text;
  for (size_t i = 0; i < N; ++i) text += std::string(i == 0 ? "" : ", ") + known[i];
  return text;
}

// Where a wanted bit came from, for conflict messages: the key that asked for
// it and the value asked.
struct BitSource {
  std::string key;  // empty: nothing asked for the bit
  uint8_t value = kKeepBit;
};

class ProfileReader {
 public:
  // `content`: the profile's text, or null to read it from the file `path`.
  ProfileReader(const std::string& path, const std::string* content) : content_(content) {
    profile_.path = path;
  }

  Profile Read() {
    const ordered_json doc = Parse();
    if (!doc.is_object()) Bad("", "the profile must be a JSON object");
    for (const auto& [key, value] : doc.items()) {
      if (!IsOneOf(key, kProfileKeys)) {
        Bad(key, "is not a profile key (known: " + KnownList(kProfileKeys) + ")");
      }
    }
    ReadFormat(doc);
    if (doc.contains("description"))
      profile_.description = Text(doc.at("description"), "description");
    if (doc.contains("switches")) ReadSwitches(doc.at("switches"));
    if (doc.contains("settings")) ReadSettings(doc.at("settings"));
    if (profile_.switches.empty()) {
      Bad("", "it wants nothing; give at least one entry in \"switches\" or \"settings\"");
    }
    return std::move(profile_);
  }

 private:
  [[noreturn]] void Bad(const std::string& key, const std::string& what) const {
    throw FileError("The profile " + profile_.path +
                    " is not usable: " + (key.empty() ? "" : key + " ") + what + ".");
  }

  // The document, or a file Failure when it cannot be read, is not JSON, or
  // gives a key twice in one object (JSON readers differ in which one wins).
  ordered_json Parse() const {
    const UserFile input{profile_.path, "profile"};
    const std::string content = content_ != nullptr ? *content_ : input.Read();
    std::vector<std::set<std::string>> open;  // the keys seen in each open object or array
    std::string duplicate;
    const auto callback = [&](int, ordered_json::parse_event_t event, ordered_json& parsed) {
      using Event = ordered_json::parse_event_t;
      if (event == Event::object_start || event == Event::array_start) open.emplace_back();
      if ((event == Event::object_end || event == Event::array_end) && !open.empty()) {
        open.pop_back();
      }
      if (event == Event::key && !open.empty() &&
          !open.back().insert(parsed.get<std::string>()).second && duplicate.empty()) {
        duplicate = parsed.get<std::string>();
      }
      return true;
    };
    const ordered_json doc = input.Parse(content, callback);
    if (!duplicate.empty()) Bad("", "the key \"" + duplicate + "\" appears twice in one object");
    return doc;
  }

  void ReadFormat(const ordered_json& doc) const {
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() ||
        (*format != kProfileFormat && *format != kBackupFormat)) {
      Bad("format", "must be \"" + std::string(kProfileFormat) + "\" (or \"" + kBackupFormat +
                        "\" for a backup file)");
    }
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer() || *version != kProfileVersion) {
      Bad("version", "must be " + std::to_string(kProfileVersion) +
                         (version == doc.end() ? "" : ", not " + version->dump()));
    }
  }

  std::string Text(const ordered_json& value, const std::string& key) const {
    if (!value.is_string()) Bad(key, "must be a string");
    return value.get<std::string>();
  }

  void ReadSwitches(const ordered_json& list) {
    if (!list.is_array()) Bad("switches", "must be a list of switches");
    for (size_t i = 0; i < list.size(); ++i) {
      ReadSwitch(list[i], "switches[" + std::to_string(i) + "]");
    }
  }

  void ReadSwitch(const ordered_json& entry, const std::string& where) {
    if (!entry.is_object()) Bad(where, "must be an object with \"number\" and \"bits\"");
    for (const auto& [key, value] : entry.items()) {
      if (!IsOneOf(key, kSwitchKeys)) {
        Bad(where + "." + key, "is not a switch key (known: " + KnownList(kSwitchKeys) + ")");
      }
    }
    const auto number = entry.find("number");
    if (number == entry.end() || !number->is_number_integer() || *number < 1 || *number > 255) {
      Bad(where + ".number", "must be a switch number from 1 to 255");
    }
    const auto found = Find(number->get<uint8_t>());
    if (found != profile_.switches.end()) {
      Bad(where + ".number", "names switch " + number->dump() + " a second time");
    }
    WantedSwitch wanted{};
    wanted.bits.number = number->get<uint8_t>();
    const auto bits = entry.find("bits");
    if (bits == entry.end() || !bits->is_string() ||
        !ParseBits(bits->get<std::string>(), true, wanted.bits)) {
      Bad(where + ".bits",
          "must be 8 characters 0, 1 or 2, bit 8 first (2 leaves the bit as it is)");
    }
    if (entry.contains("description")) {
      wanted.description = Text(entry.at("description"), where + ".description");
    }
    if (entry.contains("bitDescriptions")) {
      const std::string key = where + ".bitDescriptions";
      const ordered_json& descriptions = entry.at("bitDescriptions");
      if (!descriptions.is_object()) Bad(key, "must map bit numbers 1 to 8 to strings");
      for (const auto& [bit, text] : descriptions.items()) {
        if (bit.size() != 1 || bit[0] < '1' || bit[0] > '8') {
          Bad(key + "." + bit, "is not a bit number from 1 to 8");
        }
        wanted.bitDescriptions[static_cast<size_t>(bit[0] - '1')] = Text(text, key + "." + bit);
      }
    }
    for (size_t bit = 0; bit < 8; ++bit) {
      if (wanted.bits.bits[bit] != kKeepBit) {
        Source(wanted.bits.number, bit) = {where + ".bits", wanted.bits.bits[bit]};
      }
    }
    profile_.switches.push_back(std::move(wanted));
  }

  // Each option becomes the bit it stands for; it may agree with what the
  // switch's bits or another option ask of that bit, never contradict it.
  void ReadSettings(const ordered_json& settings) {
    if (!settings.is_object()) Bad("settings", "must map option names to \"on\" or \"off\"");
    for (const auto& [name, value] : settings.items()) {
      const std::string key = "settings." + name;
      const SettingOption* option = FindSettingOption(name);
      if (option == nullptr) {
        Bad(key, "is not an option name; `prncfg settings get` lists all sixteen");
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
        std::fill(std::begin(added.bits.bits), std::end(added.bits.bits), kKeepBit);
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

  std::vector<WantedSwitch>::iterator Find(uint8_t number) {
    return std::find_if(profile_.switches.begin(), profile_.switches.end(),
                        [number](const WantedSwitch& s) { return s.bits.number == number; });
  }

  BitSource& Source(uint8_t number, size_t bit) { return sources_[number][bit]; }

  const std::string* content_;
  Profile profile_;
  std::map<uint8_t, std::array<BitSource, 8>> sources_;
};

}  // namespace

Profile LoadProfile(const std::string& path) { return ProfileReader(path, nullptr).Read(); }

Profile ParseProfileText(const std::string& content, const std::string& name) {
  return ProfileReader(name, &content).Read();
}

}  // namespace prncfg::cli
