// The virtual printer's state-file loader: whatever a state file holds, the
// printer either starts with switches 1 to 255 or refuses with a SimError,
// and a state it loaded, written out again, loads back the same.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "sim/persistent_printer.h"

namespace prncfg::fuzz {
namespace {

// One file, in a directory of this process's own that goes when it ends,
// rewritten for each input.
class StateFile {
 public:
  StateFile() {
    const char* base = std::getenv("TMPDIR");
    directory_ = std::string(base != nullptr ? base : "/tmp") + "/prncfg-state-fuzz.XXXXXX";
    Require(::mkdtemp(directory_.data()) != nullptr, "cannot make a temporary directory");
    path_ = directory_ + "/state.json";
  }
  ~StateFile() {
    ::unlink(path_.c_str());
    ::rmdir(directory_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string directory_;
  std::string path_;
};

const std::string& StatePath() {
  static const StateFile file;
  return file.path();
}

void WriteState(const std::string& text) {
  std::FILE* file = std::fopen(StatePath().c_str(), "wb");
  Require(file != nullptr, "cannot write " + StatePath());
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

}  // namespace
}  // namespace prncfg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace prncfg::fuzz;
  using prncfg::host::PersistentPrinter;
  using prncfg::host::SimError;
  using prncfg::host::SimOptions;
  WriteState(std::string(reinterpret_cast<const char*>(data), size));
  SimOptions options;
  options.stateFile = StatePath();
  std::string saved;
  try {
    const PersistentPrinter printer(options);
    Require(printer.SwitchCount() >= options.switches && printer.SwitchCount() <= 255,
            "a loaded state keeps " + std::to_string(printer.SwitchCount()) + " switches");
    saved = printer.StateJson();
  } catch (const SimError& error) {
    Require(std::string(error.what()).find(StatePath()) != std::string::npos,
            "a refusal does not name the state file: " + std::string(error.what()));
    return 0;
  } catch (const std::exception& error) {
    Broken(std::string("a state file made the printer throw ") + error.what());
  }
  WriteState(saved);
  const PersistentPrinter again(options);
  Require(again.StateJson() == saved, "a state written out does not load back the same");
  return 0;
}
