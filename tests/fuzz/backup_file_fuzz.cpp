// The backup-file loader: whatever the file holds, it yields switches 1 to
// 255, each once, with bits 0 or 1, or it refuses with a file Failure (exit
// status 2) that names the file. Any other exception would reach the
// utility's "Unexpected failure" and is a broken promise.
#include <cstdint>
#include <sstream>
#include <string>

#include "cli/files/backup_file.h"
#include "cli/output/failure.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prncfg::cli;
  using prncfg::fuzz::Broken;
  using prncfg::fuzz::Require;
  const std::string path = "fuzzed.json";
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const auto records = ParseBackup(in, path);
    Require(!records.empty(), "an empty list of switches was accepted");
    bool seen[256] = {};
    for (const MemorySwitchRecord& record : records) {
      Require(record.number >= 1, "switch 0 was accepted");
      Require(!seen[record.number], "a switch was accepted twice");
      seen[record.number] = true;
      for (uint8_t bit : record.bits) Require(bit <= 1, "a bit other than 0 or 1 was accepted");
    }
  } catch (const Failure& failure) {
    Require(failure.Kind() == FailureKind::kFile && failure.ExitCode() == kExitUsage,
            std::string("a backup file gave a failure of another kind: ") + failure.what());
    Require(std::string(failure.what()).rfind("The backup file " + path + " ", 0) == 0,
            std::string("a refusal does not name the file: ") + failure.what());
  } catch (const std::exception& error) {
    Broken(std::string("Unexpected failure: ") + error.what());
  }
  return 0;
}
