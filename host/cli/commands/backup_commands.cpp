// `prncfg backup`, `restore` and `diff`: memory switches saved to, written
// from and compared with a backup file.
#include <cstdio>

#include "cli/commands/commands.h"
#include "cli/files/backup_file.h"
#include "cli/printer/switch_text.h"
#include "cli/commands/switch_writing.h"

namespace prncfg::cli {
namespace {

using Records = std::vector<MemorySwitchRecord>;

// One switch whose bits differ between the printer and a backup file.
struct SwitchDifference {
  uint8_t number;
  std::string printerBits;  // bit 8 first
  std::string fileBits;     // bit 8 first
  std::vector<int> bits;    // the bit numbers that differ, ascending
};

int RunBackup(const Invocation& in) {
  const std::string& file = in.arguments.Text("file");
  Records records = ParseSwitchList(in.arguments.List("switches"));
  const bool toStdout = file == kStandardStream;
  if (toStdout && in.output.Json()) {
    throw UsageError(
        "backup - writes the backup on standard output, where --json puts its document; use "
        "one of them.");
  }
  if (!toStdout) CheckBackupTarget(file, {"", in.global.port, false});
  Session session(in.global);
  session.ReadSwitches(records);
  if (toStdout) {
    // The backup is the output; the confirmation goes where messages go.
    in.output.Text(BackupText(records, in.global.port));
    if (!in.output.Quiet()) {
      std::fprintf(stderr, "Saved %zu %s to standard output.\n", records.size(),
                   records.size() == 1 ? "switch" : "switches");
    }
    return kExitOk;
  }
  SaveBackup(file, records, in.global.port);
  if (in.output.Json()) {
    in.output.Document({{"file", file}, {"switches", SwitchListJson(records)}});
  } else if (!in.output.Quiet()) {
    in.output.Text("Saved " + std::to_string(records.size()) +
                   (records.size() == 1 ? " switch" : " switches") + " to " + file + ":\n" +
                   SwitchTable(records));
  }
  return kExitOk;
}

int RunRestore(const Invocation& in) {
  const std::string& file = in.arguments.Text("file");
  return WriteRecords(in, LoadBackup(file), file);
}

std::vector<SwitchDifference> Compare(const Records& file, const Records& printer) {
  std::vector<SwitchDifference> differences;
  for (size_t i = 0; i < file.size(); ++i) {
    SwitchDifference difference{file[i].number, BitsText(printer[i]), BitsText(file[i]), {}};
    for (int bit = 1; bit <= 8; ++bit) {
      if (file[i].bits[bit - 1] != printer[i].bits[bit - 1]) difference.bits.push_back(bit);
    }
    if (!difference.bits.empty()) differences.push_back(difference);
  }
  return differences;
}

void PrintDiff(Output& output, const std::string& file, size_t compared,
               const std::vector<SwitchDifference>& differences) {
  if (output.Json()) {
    ordered_json list = ordered_json::array();
    for (const auto& d : differences) {
      list.push_back({{"number", d.number},
                      {"printer", d.printerBits},
                      {"file", d.fileBits},
                      {"bits", d.bits}});
    }
    output.Document({{"file", file},
                     {"compared", compared},
                     {"same", differences.empty()},
                     {"differences", list}});
    return;
  }
  if (output.Quiet()) return;
  if (differences.empty()) {
    output.Text("The printer matches " + file + " (" + std::to_string(compared) +
                (compared == 1 ? " switch).\n" : " switches).\n"));
    return;
  }
  std::string text = "switch  printer   file      differing bits\n";
  for (const auto& d : differences) {
    char line[64];
    std::snprintf(line, sizeof line, "%6u  %s  %s  ", static_cast<unsigned>(d.number),
                  d.printerBits.c_str(), d.fileBits.c_str());
    text += line;
    for (size_t i = 0; i < d.bits.size(); ++i) {
      text += (i == 0 ? "" : ",") + std::to_string(d.bits[i]);
    }
    text += "\n";
  }
  output.Text(text);
}

int RunDiff(const Invocation& in) {
  const std::string& path = in.arguments.Text("file");
  const Records file = LoadBackup(path);
  Records current = RecordsFor(file);
  Session session(in.global);
  session.ReadSwitches(current);
  const auto differences = Compare(file, current);
  PrintDiff(in.output, path, file.size(), differences);
  return differences.empty() ? kExitOk : kExitDifferent;
}

}  // namespace

const Command kBackupCommand{
    "backup",
    "Save switches to a JSON file (default 1 to 8)",
    {Positional("file", "FILE", "The backup file to write; - for standard output", ValueKind::kFile,
                true, false),
     Positional("switches", "SWITCH", "Switch numbers, 1 to 255", ValueKind::kSwitchNumber, false,
                true)},
    {{"prncfg backup saved.json", "switches 1 to 8 to saved.json"},
     {"prncfg backup - 5 | ssh host prncfg restore -", "copy switch 5 to another printer"},
     {"prncfg backup saved.json 1 5 6 8", "the switches that hold the printer settings"}},
    RunBackup,
};

const Command kRestoreCommand{
    "restore",
    "Write the switches of a backup file",
    {Positional("file", "FILE", "The backup file to read; - for standard input", ValueKind::kFile,
                true, false),
     BackupBeforeWriting(), Force(), NoVerify()},
    {{"prncfg restore saved.json", "every switch of saved.json in one set command"},
     {"prncfg restore saved.json --backup before.json", "saving the printer's bits first"}},
    RunRestore,
};

const Command kDiffCommand{
    "diff",
    "Compare the printer with a backup file (exit status 3 when they differ)",
    {Positional("file", "FILE", "The backup file to compare with; - for standard input",
                ValueKind::kFile, true, false)},
    {{"prncfg backup saved.json && prncfg diff saved.json",
      "exit status 3 once the printer has changed"},
     {"prncfg diff --json saved.json", "the differing bits as JSON"}},
    RunDiff,
};

}  // namespace prncfg::cli
