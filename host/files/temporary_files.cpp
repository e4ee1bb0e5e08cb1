// Temporary file names, the same on every system.
#include "files/temporary_files.h"

namespace prncfg::host::files {

std::string TemporaryPattern(const std::string& target) {
  return target + kTemporaryInfix + std::string(kTemporarySuffixLength, 'X');
}

std::string TemporaryName(const std::string& target, std::mt19937& random) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = target + kTemporaryInfix;
  for (size_t i = 0; i < kTemporarySuffixLength; ++i) {
    name += kLetters[random() % (sizeof kLetters - 1)];
  }
  return name;
}

bool IsTemporaryOf(const std::string& targetName, const std::string& name) {
  const std::string prefix = targetName + kTemporaryInfix;
  return name.size() == prefix.size() + kTemporarySuffixLength &&
         name.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace prncfg::host::files
