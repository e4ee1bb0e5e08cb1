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
//     "settings": {"switch8Bit1": "on"}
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
#include "cli/printer/setting_arguments.h"

namespace prncfg::cli {

constexpr const char* kProfileFormat = "prncfg-profile";
constexpr int kProfileVersion = 1;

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
Profile ReadSwitchFile(const UserFile& file, const std::string& content);

// The profile at `path` ("-": standard input), of either format.
Profile LoadProfile(const std::string& path);

// The same for a profile's text; `name` stands for the file in messages and
// in Profile::path.
Profile ParseProfileText(const std::string& content, const std::string& name);

}  // namespace prncfg::cli
