// The values of one command line by argument name, as the parser stored
// them; an argument that was not given reads as empty.
#include "cli/commands/command.h"

namespace prncfg::cli {

const std::string& Arguments::Text(const std::string& name) const {
  static const std::string kNone;
  const auto found = texts_.find(name);
  return found == texts_.end() ? kNone : found->second;
}

const std::vector<std::string>& Arguments::List(const std::string& name) const {
  static const std::vector<std::string> kNone;
  const auto found = lists_.find(name);
  return found == lists_.end() ? kNone : found->second;
}

bool Arguments::Flag(const std::string& name) const {
  const auto found = flags_.find(name);
  return found != flags_.end() && found->second;
}

}  // namespace prncfg::cli
