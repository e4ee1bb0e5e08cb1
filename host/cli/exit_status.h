// Exit statuses of the utility and the Failure that carries one, with its kind
// and the library's result code, up to main().
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace prncfg::cli {

// 0: done. 1: the printer or the port failed. 2: the command line or a file is
// unusable (nothing was sent). 3: `diff` found differences.
enum ExitStatus : int {
  kExitOk = 0,
  kExitPrinter = 1,
  kExitUsage = 2,
  kExitDifferent = 3,
};

// What kind of failure ended a command; named in the --json error object.
enum class FailureKind { kUsage, kFile, kPort, kPrinter };

// "usage", "file", "port" or "printer".
inline const char* FailureKindName(FailureKind kind) {
  constexpr const char* kNames[] = {"usage", "file", "port", "printer"};
  return kNames[static_cast<int>(kind)];
}

// Thrown by the commands; main() prints the message and exits with the status
// that belongs to the kind.
class Failure : public std::runtime_error {
 public:
  Failure(FailureKind kind, const std::string& message,
          std::optional<int32_t> resultCode = std::nullopt, bool mayBeInUserMode = false)
      : std::runtime_error(message),
        kind_(kind),
        resultCode_(resultCode),
        mayBeInUserMode_(mayBeInUserMode) {}

  FailureKind Kind() const { return kind_; }
  // The library's result code, for printer failures.
  std::optional<int32_t> Code() const { return resultCode_; }
  // A write failed after the printer had entered user setting mode.
  bool MayBeInUserMode() const { return mayBeInUserMode_; }
  int ExitCode() const {
    return kind_ == FailureKind::kUsage || kind_ == FailureKind::kFile ? kExitUsage : kExitPrinter;
  }

 private:
  FailureKind kind_;
  std::optional<int32_t> resultCode_;
  bool mayBeInUserMode_;
};

inline Failure UsageError(const std::string& message) {
  return Failure(FailureKind::kUsage, message);
}
inline Failure FileError(const std::string& message) {
  return Failure(FailureKind::kFile, message);
}

}  // namespace prncfg::cli
