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
// bit it holds. docs/profile.md describes every key; docs/profile.schema.json
// is its JSON Schema.
#pragma once

#include <prncfg.h>

#include <array>
#include <string>
#include <vector>

#include "cli/printer/settings_table.h"

namespace prncfg::cli {

constexpr const char* kProfileFormat = "prncfg-profile";
constexpr int kProfileVersion = 1;

// What a profile wants of one switch.
struct WantedSwitch {
  // The switch number and its eight bits: 0 or 1 is wanted, kKeepBit leaves
  // the bit as the printer has it.
  MemorySwitchRecord bits;
  std::string description;                     // empty when none
  std::array<std::string, 8> bitDescriptions;  // index 0 is bit 1; empty when none
  // The named option that wants each bit (index 0 is bit 1), if any; shown
  // beside the bit when it has no description.
  std::array<const SettingOption*, 8> options{};
};

struct Profile {
  std::string path;
  std::string description;             // empty when none
  std::vector<WantedSwitch> switches;  // in the order they are first named
};

// Loads and checks a profile. Throws a file Failure (exit status 2) whose
// message names the file, the key (as a path such as switches[0].bits or
// settings.switch5Bit3) and what is wrong: an unknown key, a switch number
// outside 1..255 or given twice, malformed bits, an unknown option name, or a
// named option that asks a bit for another value than the switch's bits or
// another option give it.
Profile LoadProfile(const std::string& path);

// The same for a profile's text; `name` stands for the file in messages and
// in Profile::path.
Profile ParseProfileText(const std::string& content, const std::string& name);

// `prncfg apply` after the profile is loaded: reads the switches it touches,
// writes the bits that differ in one set command (none with --check), reads
// them back and prints the report. The technician's screen runs it too.
struct Invocation;
int ApplyProfile(const Invocation& in, const Profile& profile);

}  // namespace prncfg::cli
