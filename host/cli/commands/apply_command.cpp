// `prncfg apply`: writes only the profile's bits that differ, in one set
// command, reads them back, and reports each switch before and after.
#include <cstdio>

#include "cli/commands/apply_profile.h"
#include "cli/commands/commands.h"
#include "cli/commands/switch_writing.h"
#include "cli/files/backup_file.h"
#include "cli/files/profile.h"
#include "cli/printer/field_values.h"
#include "cli/printer/read_back.h"
#include "cli/printer/switch_text.h"

namespace prncfg::cli {
namespace {

using Records = std::vector<MemorySwitchRecord>;
using Outcome = SwitchOutcome;

MemorySwitchRecord WithWantedBits(const MemorySwitchRecord& current,
                                  const MemorySwitchRecord& wanted) {
  MemorySwitchRecord result = current;
  for (size_t i = 0; i < 8; ++i) {
    if (wanted.bits[i] != PRNCFG_BIT_KEEP) result.bits[i] = wanted.bits[i];
  }
  return result;
}

std::vector<int> DifferingBits(const MemorySwitchRecord& a, const MemorySwitchRecord& b) {
  std::vector<int> bits;
  for (int bit = 1; bit <= 8; ++bit) {
    if (a.bits[bit - 1] != b.bits[bit - 1]) bits.push_back(bit);
  }
  return bits;
}

std::vector<Outcome> Compare(const Profile& profile, const Records& before) {
  std::vector<Outcome> outcomes;
  for (size_t i = 0; i < before.size(); ++i) {
    const WantedSwitch& wanted = profile.switches[i];
    const MemorySwitchRecord after = WithWantedBits(before[i], wanted.bits);
    outcomes.push_back({&wanted, before[i], after, DifferingBits(before[i], after)});
  }
  return outcomes;
}

// What the set command carries for a switch that changes: the wanted value of
// each bit that differs, and every other bit left as it is, so that a bit
// changed on the printer since it was read is not put back.
MemorySwitchRecord SetRecord(const Outcome& outcome) {
  MemorySwitchRecord record = outcome.after;
  for (size_t i = 0; i < 8; ++i) {
    if (outcome.after.bits[i] == outcome.before.bits[i]) record.bits[i] = PRNCFG_BIT_KEEP;
  }
  return record;
}

// After the set command: the switches as read back become the outcomes'
// after; throws when one of them does not hold every wanted bit.
void TakeReadBack(std::vector<Outcome>& outcomes, const Records& found,
                  const std::string& wantedBy) {
  std::string mismatches;
  size_t next = 0;
  for (auto& outcome : outcomes) {
    if (outcome.changedBits.empty()) continue;
    const MemorySwitchRecord& read = found[next++];
    const auto wrong = DifferingBits(read, WithWantedBits(read, outcome.wanted->bits));
    outcome.after = read;
    outcome.changedBits = DifferingBits(outcome.before, read);
    if (wrong.empty()) continue;
    std::string bits;
    for (const int bit : wrong) bits += (bits.empty() ? "" : ", ") + std::to_string(bit);
    mismatches += std::string(mismatches.empty() ? "" : "; ") + "switch " +
                  std::to_string(read.number) + " reads " + BitsText(read) + " where " + wantedBy +
                  " wants " + BitsText(outcome.wanted->bits) + " (bit" +
                  (wrong.size() == 1 ? " " : "s ") + bits + ")";
  }
  if (!mismatches.empty()) {
    throw Failure(
        FailureKind::kPrinter,
        "The printer accepted the set command but does not hold the wanted bits afterwards: " +
            mismatches +
            ". Check that the printer has these switches and accepts changes to them, "
            "then try again.")
        .MayHaveChanged();
  }
}

std::string SwitchCount(size_t count) {
  return std::to_string(count) + (count == 1 ? " switch" : " switches");
}

// The lines under a switch for its bits that have a description or were
// asked for by a named option, with their value afterwards.
std::string BitLines(const Outcome& outcome) {
  std::string text;
  // A field speaks for its bits: its label, and its value before and after.
  bool inField[8] = {};
  for (const auto& wanted : outcome.wanted->fields) {
    for (const int bit : wanted.field.bits) inField[bit - 1] = true;
    const std::string before = FieldValue(wanted.field, outcome.before);
    const std::string after = FieldValue(wanted.field, outcome.after);
    text += "          " + wanted.field.label +
            (before == after ? " = " + after : ": " + before + " -> " + after) + "\n";
  }
  for (size_t i = 0; i < 8; ++i) {
    if (inField[i]) continue;
    const std::string& description = outcome.wanted->bitDescriptions[i];
    const PrncfgOption* option = outcome.wanted->options[i];
    if (description.empty() && option == nullptr) continue;
    const std::string bit = "bit " + std::to_string(i + 1);
    const std::string value = outcome.after.bits[i] == outcome.before.bits[i]
                                  ? bit + " = " + std::to_string(outcome.after.bits[i])
                                  : bit + ": " + std::to_string(outcome.before.bits[i]) + " -> " +
                                        std::to_string(outcome.after.bits[i]);
    std::string label = description;
    if (label.empty()) {
      label =
          std::string(option->name) + " " +
          ((outcome.after.bits[i] == 1) != (option->polarity == PRNCFG_POLARITY_INVERTED) ? "on"
                                                                                          : "off");
    }
    char line[64];
    std::snprintf(line, sizeof line, "          %-18s  ", value.c_str());
    text += line + label + "\n";
  }
  return text;
}

std::string ReportText(const Profile& profile, const std::vector<Outcome>& outcomes, bool check,
                       const std::string& backup) {
  std::string text = (profile.heading.empty() ? "Profile " + profile.path : profile.heading) +
                     (profile.description.empty() ? "" : ": " + profile.description) + "\n";
  text += "switch  bits 8..1\n";
  for (const auto& outcome : outcomes) {
    char line[64];
    if (outcome.changedBits.empty()) {
      std::snprintf(line, sizeof line, "%6u  %s  already as wanted",
                    static_cast<unsigned>(outcome.before.number), BitsText(outcome.before).c_str());
    } else {
      std::snprintf(line, sizeof line, "%6u  %s -> %s",
                    static_cast<unsigned>(outcome.before.number), BitsText(outcome.before).c_str(),
                    BitsText(outcome.after).c_str());
    }
    text += line;
    if (!outcome.wanted->description.empty()) text += "  " + outcome.wanted->description;
    text += "\n" + BitLines(outcome);
  }
  const size_t changed = ChangedCount(outcomes);
  if (!backup.empty()) text += "Saved the switches' previous bits to " + backup + ".\n";
  if (changed == 0) {
    text += "Nothing to change: the printer already holds what the profile wants.\n";
  } else if (check) {
    text += std::to_string(changed) + " of " + SwitchCount(outcomes.size()) +
            " would change (--check: nothing was sent).\n";
  } else {
    text += "Changed " + std::to_string(changed) + " of " + SwitchCount(outcomes.size()) + ".\n";
  }
  return text;
}

// The fields after "ok" and "command".
ordered_json ReportJson(const Profile& profile, const std::vector<Outcome>& outcomes, bool check,
                        const std::string& backup) {
  ordered_json fields = {{"file", profile.path}};
  // The descriptions the text report prints, where the file gives them.
  if (!profile.description.empty()) fields["description"] = profile.description;
  fields["check"] = check;
  fields["changed"] = ChangedCount(outcomes) > 0;
  fields["switches"] = SwitchesJson(outcomes);
  if (!profile.model.empty()) {
    fields["model"] = profile.model;
    fields["fields"] = ordered_json::array();
    for (const auto& outcome : outcomes) {
      for (const auto& wanted : outcome.wanted->fields) {
        const std::string before = FieldValue(wanted.field, outcome.before);
        const std::string after = FieldValue(wanted.field, outcome.after);
        fields["fields"].push_back({{"name", wanted.field.name},
                                    {"label", wanted.field.label},
                                    {"before", before},
                                    {"after", after},
                                    {"changed", before != after},
                                    {"switch", wanted.field.switchNumber},
                                    {"bits", wanted.field.bits}});
      }
    }
  }
  fields["backup"] = backup.empty() ? ordered_json(nullptr) : ordered_json(backup);
  return fields;
}

int Run(const Invocation& in) {
  const Profile profile = LoadProfile(in.arguments.Text("profile"), in.global.model);
  if (in.arguments.Given("--ports")) return ApplyToListedPrinters(in, profile);
  if (in.arguments.Given("--jobs")) throw UsageError("--jobs is for --ports FILE.");
  return ApplyProfile(in, profile);
}

}  // namespace

size_t ChangedCount(const std::vector<Outcome>& outcomes) {
  size_t count = 0;
  for (const auto& outcome : outcomes) count += outcome.changedBits.empty() ? 0 : 1;
  return count;
}

ordered_json SwitchesJson(const std::vector<Outcome>& outcomes) {
  ordered_json list = ordered_json::array();
  for (const auto& outcome : outcomes) {
    ordered_json entry = {{"number", outcome.before.number},
                          {"before", BitsText(outcome.before)},
                          {"after", BitsText(outcome.after)},
                          {"changed", !outcome.changedBits.empty()},
                          {"bits", outcome.changedBits}};
    // The descriptions the text report prints, where the file gives them.
    if (!outcome.wanted->description.empty()) entry["description"] = outcome.wanted->description;
    ordered_json bitDescriptions = ordered_json::object();
    for (size_t i = 0; i < 8; ++i) {
      const std::string& text = outcome.wanted->bitDescriptions[i];
      if (!text.empty()) bitDescriptions[std::to_string(i + 1)] = text;
    }
    if (!bitDescriptions.empty()) entry["bitDescriptions"] = bitDescriptions;
    list.push_back(entry);
  }
  return list;
}

std::vector<Outcome> ApplyOnSession(Session& session, const Profile& profile,
                                    const ApplyChoices& choices, std::string& backup) {
  Records wanted;
  for (const auto& s : profile.switches) wanted.push_back(s.bits);
  Records before = RecordsFor(wanted);
  session.ReadSwitches(before);
  std::vector<Outcome> outcomes = Compare(profile, before);

  Records writes;
  for (const auto& outcome : outcomes) {
    if (!outcome.changedBits.empty()) writes.push_back(SetRecord(outcome));
  }
  backup.clear();
  if (!writes.empty() && !choices.check) {
    if (!choices.backupTarget.empty()) {
      SaveBackup(choices.backupTarget, before, choices.port);
      backup = choices.backupTarget;
    }
    session.WriteSwitches(writes);
    if (choices.verify) {
      Records found = RecordsFor(writes);
      ReadBack(SwitchNames(writes), [&] { session.ReadSwitches(found); });
      TakeReadBack(outcomes, found, profile.wantedBy);
    }
  }
  return outcomes;
}

int ApplyProfile(const Invocation& in, const Profile& profile) {
  ApplyChoices choices;
  choices.backupTarget = in.arguments.Text("--backup");
  choices.check = in.arguments.Flag("--check");
  choices.verify = !in.arguments.Flag(NoVerify().name);
  choices.port = in.global.port;
  if (choices.backupTarget == kStandardStream) {
    throw UsageError("--backup needs a file name; '-' (standard output) is for prncfg backup.");
  }
  if (!choices.backupTarget.empty()) {
    CheckBackupTarget(choices.backupTarget,
                      {profile.path, in.global.port, !in.arguments.Flag(Force().name)});
  }

  Session session(in.global);
  std::string backup;
  const std::vector<Outcome> outcomes = ApplyOnSession(session, profile, choices, backup);

  if (in.output.Json()) {
    in.output.Document(ReportJson(profile, outcomes, choices.check, backup));
  } else if (!in.output.Quiet()) {
    in.output.Text(ReportText(profile, outcomes, choices.check, backup));
  }
  // --exit-code: a drift check answers by its status, as diff does.
  const bool differed = ChangedCount(outcomes) > 0;
  return in.arguments.Flag("--exit-code") && differed ? kExitDifferent : kExitOk;
}

const Command kApplyCommand{
    "apply",
    "Make the printer hold what a profile wants; nothing is sent when it already does",
    {Positional("profile", "PROFILE", "The profile: wanted switch bits and options",
                ValueKind::kFile, true, false),
     Flag("--check", "Only report what would change; send no set command"),
     Flag("--exit-code",
          "Exit with status 3 when the printer did not already hold what the profile wants"),
     ValueOption("--backup", "FILE", "Save the touched switches' bits to FILE before changing any",
                 ValueKind::kFile),
     Force(), NoVerify(),
     ValueOption("--ports", "FILE",
                 "Apply to every printer listed in FILE ('-': standard input), one a line: URI "
                 "or NAME<TAB>URI",
                 ValueKind::kFile),
     NumberOption("--jobs", "N", "With --ports: how many printers are worked on at once", "16", 1,
                  256)},
    {{"prncfg apply shop.json --check", "what the profile would change; nothing is sent"},
     {"prncfg apply shop.json --check --exit-code", "exit status 3 when it would change"},
     {"prncfg --port tcp:192.168.1.50 apply shop.json", "only the bits that differ, in one set"},
     {"prncfg apply shop.json --backup before.json", "saving the touched switches' bits first"},
     {"prncfg apply shop.json --ports stores.txt --jobs 32", "every printer listed, 32 at a time"}},
    Run,
};

}  // namespace prncfg::cli
