// The work of `prncfg apply` on one open session, shared by the run on one
// printer and the run on a list of printers (`--ports`).
#pragma once

#include <prncfg.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/commands/command.h"
#include "cli/files/profile.h"

namespace prncfg::cli {

// One switch the profile touches: as the printer held it, and as it holds it
// afterwards (with --check: as it would).
struct SwitchOutcome {
  const WantedSwitch* wanted;
  MemorySwitchRecord before;
  MemorySwitchRecord after;
  std::vector<int> changedBits;  // ascending
};

struct ApplyChoices {
  bool check = false;
  bool verify = true;
  std::string backupTarget;  // empty: no backup
  std::string port;          // named in the backup file
};

// Reads the switches the profile touches, sends the differing bits in one
// set command (none with check), reads them back and returns each switch's
// outcome; `backup` is the backup file written, or empty. Throws the
// session's Failures, and a printer Failure that may have changed the
// printer when the read-back does not show the wanted bits.
std::vector<SwitchOutcome> ApplyOnSession(Session& session, const Profile& profile,
                                          const ApplyChoices& choices, std::string& backup);

size_t ChangedCount(const std::vector<SwitchOutcome>& outcomes);

// The "switches" list of apply's --json document.
nlohmann::ordered_json SwitchesJson(const std::vector<SwitchOutcome>& outcomes);

// `apply PROFILE --ports FILE`: the profile on every printer of the list,
// `--jobs` at a time, a line (or with --json one document) for them all.
int ApplyToListedPrinters(const Invocation& in, const Profile& profile);

}  // namespace prncfg::cli
