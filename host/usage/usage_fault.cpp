// CLI11's words, read in one place: its exceptions carry their facts only in
// their text ("--name: 1 required TEXT missing", "Value x not in range"), so
// this is the one file that knows how it phrases them.
#include "usage/usage_fault.h"

namespace prncfg::host {
namespace {

template <typename T>
bool Is(const CLI::ParseError& error) {
  return dynamic_cast<const T*>(&error) != nullptr;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The word after `marker` up to the next space, or empty.
std::string WordAfter(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker);
  if (at == std::string::npos) return "";
  const size_t start = at + marker.size();
  return text.substr(start, text.find(' ', start) - start);
}

}  // namespace

UsageFault ReadUsageFault(const CLI::App& app, const CLI::ParseError& error) {
  UsageFault fault;
  const std::string message = error.what();
  const auto remaining = app.remaining();
  if (!remaining.empty()) fault.word = remaining.front();
  // An option of an error starts its message: "--name: ...".
  const size_t colon = message.find(": ");
  if (colon != std::string::npos && message.rfind("-", 0) == 0) {
    fault.option = message.substr(0, colon);
  }

  if (!fault.word.empty() && fault.word.rfind("-", 0) == 0 && fault.word != "-") {
    fault.kind = UsageFault::Kind::kUnknownOption;
  } else if (Is<CLI::ExtrasError>(error)) {
    fault.kind = UsageFault::Kind::kExtraArgument;
  } else if (Is<CLI::RequiredError>(error) && Has(message, "subcommand")) {
    fault.kind = UsageFault::Kind::kSubcommandRequired;
  } else if (Is<CLI::RequiredError>(error) && Has(message, " is required")) {
    fault.kind = UsageFault::Kind::kRequired;
    fault.option = message.substr(0, message.find(' '));
  } else if (Is<CLI::ExcludesError>(error)) {
    fault.kind = UsageFault::Kind::kExcludes;
    fault.option = message.substr(0, message.find(' '));
    fault.other = WordAfter(message, " excludes ");
  } else if (Is<CLI::ArgumentMismatch>(error) &&
             (Has(message, "At Most") || Has(message, "received"))) {
    fault.kind = UsageFault::Kind::kRepeated;
  } else if (Is<CLI::ArgumentMismatch>(error) && Has(message, "missing")) {
    fault.kind = UsageFault::Kind::kMissingValue;
  } else if (Is<CLI::ValidationError>(error)) {
    // A check's own message: "Value x not in range [1 - 255]".
    fault.kind = UsageFault::Kind::kBadValue;
    fault.value = WordAfter(message, "Value ");
  } else if (Is<CLI::ConversionError>(error)) {
    // "Could not convert: --name = x"
    fault.kind = UsageFault::Kind::kBadValue;
    const size_t equals = message.find(" = ");
    if (Has(message, "Could not convert: ") && equals != std::string::npos) {
      fault.option = WordAfter(message, "Could not convert: ");
      fault.value = message.substr(equals + 3);
    }
  }
  return fault;
}

std::string ValueName(const CLI::Option& option) {
  std::string name = option.get_type_name();
  for (const char* check : {":INT", ":UINT", ":FLOAT", ":{", ":TEXT"}) {
    name = name.substr(0, name.find(check));
  }
  return name;
}

}  // namespace prncfg::host
