// The printing shared by every command: the JSON envelope, the text on stdout
// and the error report.
#include "cli/output/output.h"

#include <cerrno>
#include <cstring>
#include <sstream>

namespace prncfg::cli {
namespace {

// null for an empty string.
ordered_json StringOrNull(const std::string& text) {
  return text.empty() ? ordered_json(nullptr) : ordered_json(text);
}

// A file name or a file's content may hold bytes that are not UTF-8; they
// are shown as U+FFFD rather than let the JSON library throw.
std::string JsonText(const ordered_json& doc) {
  return doc.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

void Output::Document(const ordered_json& fields) {
  ordered_json doc = {{"ok", true}, {"command", StringOrNull(command_)}};
  for (const auto& [key, value] : fields.items()) doc[key] = value;
  Text(JsonText(doc));
}

void Output::Text(const std::string& text) {
  if (capture_ != nullptr) {
    *capture_ += text;
    return;
  }
  // A result nobody receives is not a success: a full disk or a closed
  // stdout ends the command with a failure of its own.
  errno = 0;
  if (std::fputs(text.c_str(), out_) == EOF || std::fflush(out_) != 0 || std::ferror(out_)) {
    const int error = errno;
    std::clearerr(out_);
    throw Failure(FailureKind::kOutput, std::string("Cannot write the output on stdout: ") +
                                            (error != 0 ? std::strerror(error) : "write error") +
                                            ".");
  }
}

void Output::Error(const Failure& failure) {
  // stdout is what failed: the only place left to say so is stderr.
  if (json_ && failure.Kind() != FailureKind::kOutput) {
    ordered_json doc = {{"ok", false}, {"command", StringOrNull(command_)}};
    for (const auto& [key, value] : failure.ResultFields().items()) doc[key] = value;
    doc["error"] = {
        {"kind", FailureKindName(failure.Kind())},
        {"message", failure.what()},
        {"code", failure.Code() ? ordered_json(*failure.Code()) : nullptr},
        {"mayBeInUserSettingMode", failure.MayBeInUserMode()},
    };
    for (const auto& [key, value] : failure.Details().items()) doc["error"][key] = value;
    doc["exitStatus"] = failure.ExitCode();
    try {
      Text(JsonText(doc));
      return;
    } catch (const Failure& lost) {
      std::fprintf(err_, "prncfg: %s\n", lost.what());
    }
  } else if (!json_ && !failure.ResultText().empty()) {
    try {
      Text(failure.ResultText());
    } catch (const Failure& lost) {
      std::fprintf(err_, "prncfg: %s\n", lost.what());
    }
  }
  std::fprintf(err_, "prncfg: %s\n", failure.what());
  std::fflush(err_);
}

std::string Hex(uint8_t value) {
  static const char kDigits[] = "0123456789abcdef";
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

}  // namespace prncfg::cli
