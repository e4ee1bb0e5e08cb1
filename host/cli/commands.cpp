#include "commands.h"

#include <cstdio>

#include "backup_file.h"
#include "progress.h"
#include "settings_table.h"
#include "switch_text.h"

namespace prncfg::cli {
namespace {

using Records = std::vector<MemorySwitchRecord>;

// The progress bar and the session over the port, in that order: the session
// registers the bar with the engine, so the bar must outlive it.
class Printer {
 public:
  explicit Printer(const GlobalOptions& options)
      : progress_(stderr, ShouldDrawProgress(options.quiet, options.json, options.trace)),
        session_(options, progress_) {}
  Session& session() { return session_; }

 private:
  Progress progress_;
  Session session_;
};

// write, set and restore: optionally saves the switches about to change, then
// sends all records in one set command.
int WriteRecords(const Invocation& in, Output& out, Records records, const std::string& file) {
  if (!in.backup.empty()) CheckBackupTarget(in.backup);
  Printer printer(in.global);
  if (!in.backup.empty()) {
    Records previous = RecordsFor(records);
    printer.session().ReadSwitches(previous);
    SaveBackup(in.backup, previous);
  }
  printer.session().WriteSwitches(records);
  out.Written(records, file, in.backup);
  return kExitOk;
}

int Read(const Invocation& in, Output& out) {
  Records records = ParseSwitchList(in.args);
  Printer printer(in.global);
  printer.session().ReadSwitches(records);
  out.Switches(records);
  return kExitOk;
}

int Write(const Invocation& in, Output& out) {
  return WriteRecords(in, out, ParseWriteArguments(in.args), "");
}

int Set(const Invocation& in, Output& out) {
  return WriteRecords(in, out, ParseBitArguments(in.args), "");
}

int Restore(const Invocation& in, Output& out) {
  return WriteRecords(in, out, LoadBackup(in.file), in.file);
}

int Backup(const Invocation& in, Output& out) {
  Records records = ParseSwitchList(in.args);
  CheckBackupTarget(in.file);
  Printer printer(in.global);
  printer.session().ReadSwitches(records);
  SaveBackup(in.file, records);
  out.BackedUp(in.file, records);
  return kExitOk;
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

int Diff(const Invocation& in, Output& out) {
  const Records file = LoadBackup(in.file);
  Records current = RecordsFor(file);
  Printer printer(in.global);
  printer.session().ReadSwitches(current);
  const auto differences = Compare(file, current);
  out.Diff(in.file, file.size(), differences);
  return differences.empty() ? kExitOk : kExitDifferent;
}

int SettingsGet(const Invocation& in, Output& out) {
  const auto options = ParseSettingNames(in.args);
  PrinterSetting setting{};
  for (const auto* option : options) setting.selectMask |= option->select;
  Printer printer(in.global);
  printer.session().GetSetting(setting);
  out.Settings(options, setting);
  return kExitOk;
}

int SettingsSet(const Invocation& in, Output& out) {
  const auto choices = ParseSettingAssignments(in.args);
  PrinterSetting setting = SettingFor(choices);
  setting.skipEnter = in.skip_enter ? 1 : 0;
  setting.skipExit = in.skip_exit ? 1 : 0;
  Printer printer(in.global);
  printer.session().SetSetting(setting);
  out.SettingsWritten(choices, in.skip_enter, in.skip_exit);
  return kExitOk;
}

struct CommandEntry {
  const char* name;
  int (*run)(const Invocation&, Output&);
};

constexpr CommandEntry kCommands[] = {
    {"read", Read},
    {"write", Write},
    {"set", Set},
    {"backup", Backup},
    {"restore", Restore},
    {"diff", Diff},
    {"settings get", SettingsGet},
    {"settings set", SettingsSet},
    {"apply", [](const Invocation& in, Output& out) { return RunApply(in.global, in.apply, out); }},
};

}  // namespace

int RunCommand(const Invocation& invocation, Output& output) {
  for (const auto& entry : kCommands) {
    if (invocation.command == entry.name) return entry.run(invocation, output);
  }
  throw UsageError("'" + invocation.command + "' is not a command; see prncfg --help.");
}

}  // namespace prncfg::cli
