// Profiles: the wanted state of some memory switches, given as bits and as
// named printer options, loaded from JSON and checked whole before any port is opened.
//
//   {
//     "format": "prncfg-profile",
//     "version": 1,
//     "description": "Shop counters",
//     "switches": [
//       {"number": 5, "bits": "22222122", "description": "Paper handling",
//        "bitDescriptions": {"3": "Cut after each receipt"}}
//     ],
//     "settings": {"switch8Bit1": "on"},
//     "model": "counter-80",
//     "fields": {"paperWidth": "58 mm"}
//   }
//
// A backup file ("format": "prncfg-switches") is a profile too: it wants every
// bit it holds. Both formats are read by the one reader here, for every
// command; docs/profile.md describes every key and docs/profile.schema.json
// states the same rules as a JSON Schema.
#pragma once

#include <prncfg.h>

#include <array>
#include <string>
#include <vector>

#include "cli/files/user_file.h"
#include "cli/printer/field_values.h"
#include "cli/printer/setting_arguments.h"

namespace prncfg::cli {

constexpr const char* kProfileFormat = "prncfg-profile";
constexpr int kProfileVersion = 1;

// A field a profile wants, with the value it wants.
struct WantedField {
  ModelField field;
  std::string value;
};

// What a profile wants of one switch.
struct WantedSwitch {
  // The switch number and its eight bits: 0 or 1 is wanted, PRNCFG_BIT_KEEP leaves
  // the bit as the printer has it.
  MemorySwitchRecord bits;
  std::string description;                     // empty when none
  std::array<std::string, 8> bitDescriptions;  // index 0 is bit 1; empty when none
  // The named option that wants each bit (index 0 is bit 1), if any; shown
  // beside the bit when it has no description.
  std::array<const PrncfgOption*, 8> options{};
  // The fields of this switch the profile names, in its order.
  std::vector<WantedField> fields;
};

struct Profile {
  std::string path;
  // What the read-back's complaint calls the source of the wanted bits
  // ("switch 5 reads ... where the profile wants ..."): the screen's own
  // changes are no profile of the user's.
  std::string wantedBy = "the profile";
  std::string format;                  // kProfileFormat or kBackupFormat
  std::string description;             // empty when none
  std::vector<WantedSwitch> switches;  // in the order they are first named
  std::string model;                   // the model its fields are of; empty when none
  // The report's first line when not "Profile PATH" (reset's defaults).
  std::string heading;
};

// Reads and checks a file of either format, `file` naming it in messages
// ("The profile F", "The backup file F"). Throws a file Failure (exit status
// 2) whose message names the file, the key (as a path such as
// switches[1].bits, entries counted from 1, or settings.switch5Bit3) and what
// is wrong. The rules, for both formats: no key twice in any object;
// "version" is the integer 1 (1.0 is 1 written another way); switch numbers
// 1..255, each once; option names exactly as the library names them. A
// backup ("prncfg-switches") holds bits 0 and 1 only and at least one switch,
// and keys it does not know at its top are ignored, so that files of later
// versions read; a profile may also leave bits (2), and refuses any key it
// does not know, so that a misspelt key is never silently ignored.
// A profile's "fields" need a model: its "model" or `modelOption` (--model);
// two different ones are refused, naming both. A field and a switches entry
// or a settings option that want different values of one bit are refused.
Profile ReadSwitchFile(const UserFile& file, const std::string& content,
                       const std::string& modelOption = "");

// The profile at `path` ("-": standard input), of either format.
Profile LoadProfile(const std::string& path, const std::string& modelOption = "");

// The same for a profile's text that was sent, not a file (the screen's
// uploads): `name` stands for the file in messages and in Profile::path, and
// a "model" may only be an id, never a file to open.
Profile ParseProfileText(const std::string& content, const std::string& name,
                         const std::string& modelOption = "");

// The model's factory defaults as a profile: every writable field that has a
// default, for `prncfg reset`.
Profile DefaultsProfile(const Model& model);

}  // namespace prncfg::cli
