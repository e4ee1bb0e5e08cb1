// Writing records in one set command, with the optional backup of the bits
// about to change taken from the printer just before.
#include "switch_writing.h"

#include "backup_file.h"
#include "switch_text.h"

namespace prncfg::cli {

Argument BackupBeforeWriting() {
  return ValueOption("--backup", "FILE", "Save the switches' current bits to FILE before writing",
                     ValueKind::kFile);
}

int WriteRecords(const Invocation& in, std::vector<MemorySwitchRecord> records,
                 const std::string& file) {
  const std::string& backup = in.arguments.Text(BackupBeforeWriting().name);
  if (!backup.empty()) CheckBackupTarget(backup);
  Session session(in.global);
  if (!backup.empty()) {
    std::vector<MemorySwitchRecord> previous = RecordsFor(records);
    session.ReadSwitches(previous);
    SaveBackup(backup, previous);
  }
  session.WriteSwitches(records);
  PrintWritten(in.output, records, file, backup);
  return kExitOk;
}

}  // namespace prncfg::cli
