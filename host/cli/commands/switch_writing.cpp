// Writing records in one set command, with the optional backup of the bits
// about to change taken from the printer just before, and the read-back after.
#include "cli/commands/switch_writing.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "cli/files/backup_file.h"
#include "cli/output/messages.h"
#include "cli/printer/read_back.h"
#include "cli/printer/switch_text.h"

namespace prncfg::cli {
namespace {

// A written record may hold 2 (leave the bit as it is), so it has no value.
ordered_json WrittenListJson(const std::vector<MemorySwitchRecord>& records) {
  ordered_json list = ordered_json::array();
  for (const auto& record : records) {
    list.push_back({{"number", record.number}, {"bits", BitsText(record)}});
  }
  return list;
}

// Prints what write, set and restore sent. `file` is the restored file (empty
// for write and set), `backup` the --backup file (empty when none was asked
// for).
void PrintWritten(Output& output, const std::vector<MemorySwitchRecord>& records,
                  const std::string& file, const std::string& backup) {
  if (output.Json()) {
    ordered_json fields;
    if (!file.empty()) fields["file"] = file;
    fields["written"] = WrittenListJson(records);
    fields["backup"] = backup.empty() ? ordered_json(nullptr) : ordered_json(backup);
    output.Document(fields);
    return;
  }
  if (output.Quiet()) return;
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
  output.Text(text);
}

}  // namespace

Argument BackupBeforeWriting() {
  return ValueOption("--backup", "FILE", "Save the switches' current bits to FILE before writing",
                     ValueKind::kFile);
}

Argument Force() { return Flag("--force", "Let --backup replace an existing file"); }

Argument NoVerify() {
  return Flag("--no-verify", "Do not read the written switches back to check them");
}

void VerifyWritten(Session& session, const std::vector<MemorySwitchRecord>& written) {
  std::vector<MemorySwitchRecord> held = RecordsFor(written);
  // No answer at all is a switch the printer may not have; a reply that
  // cannot be read is a read-back failure (ReadBack).
  std::optional<int32_t> noAnswer;
  ReadBack(SwitchNames(written), [&] {
    try {
      session.ReadSwitches(held);
    } catch (const Failure& failure) {
      if (failure.Kind() != FailureKind::kPrinter || failure.Code() != PRNCFG_ERR_NO_RESPONSE) {
        throw;
      }
      noAnswer = failure.Code();
    }
  });
  std::vector<NotHeld> notHeld;
  for (size_t i = 0; i < written.size(); ++i) {
    // The library fills the records in order; the first one still unread is
    // where the read-back stopped.
    if (held[i].bits[0] == PRNCFG_BIT_KEEP) {
      notHeld.push_back(
          {{{"number", written[i].number}, {"written", BitsText(written[i])}, {"holds", nullptr}},
           " Switch " + std::to_string(written[i].number) +
               " gave no answer when read back, so the printer may not have it: " +
               ResultMessage(noAnswer.value_or(PRNCFG_ERR_NO_RESPONSE), Operation::kRead)});
      break;
    }
    bool took = true;
    for (int bit = 0; bit < 8; ++bit) {
      if (written[i].bits[bit] != PRNCFG_BIT_KEEP && written[i].bits[bit] != held[i].bits[bit]) {
        took = false;
      }
    }
    if (took) continue;
    notHeld.push_back({{{"number", written[i].number},
                        {"written", BitsText(written[i])},
                        {"holds", BitsText(held[i])}},
                       " Switch " + std::to_string(written[i].number) + " holds " +
                           BitsText(held[i]) + " where " + BitsText(written[i]) + " was sent."});
  }
  RequireHeld(notHeld,
              "The printer did not take the write: read back, its switches do not hold the "
              "bits sent (bits 8..1, 2 = left as it was).",
              "", noAnswer);
}

int WriteRecords(const Invocation& in, std::vector<MemorySwitchRecord> records,
                 const std::string& file) {
  const std::string& backup = in.arguments.Text(BackupBeforeWriting().name);
  records.erase(std::remove_if(records.begin(), records.end(), KeepsEveryBit), records.end());
  if (records.empty()) {
    // Every bit asked to stay as it is: the printer is not even contacted.
    if (in.output.Json()) {
      in.output.Document({{"written", ordered_json::array()}, {"backup", nullptr}});
    } else if (!in.output.Quiet()) {
      in.output.Text("Nothing to write: every bit given is 2 (left as it is); nothing was sent.\n");
    }
    return kExitOk;
  }
  if (backup == kStandardStream) {
    throw UsageError("--backup needs a file name; '-' (standard output) is for prncfg backup.");
  }
  if (!backup.empty()) {
    CheckBackupTarget(backup, {file, in.global.port, !in.arguments.Flag(Force().name)});
  }
  Session session(in.global);
  if (!backup.empty()) {
    std::vector<MemorySwitchRecord> previous = RecordsFor(records);
    session.ReadSwitches(previous);
    SaveBackup(backup, previous, in.global.port);
    session.Done("saved them to " + backup);
  }
  session.WriteSwitches(records);
  if (!in.arguments.Flag(NoVerify().name)) VerifyWritten(session, records);
  PrintWritten(in.output, records, file, backup);
  return kExitOk;
}

}  // namespace prncfg::cli
