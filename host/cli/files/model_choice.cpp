// Loading the model a command names, with the reader's reason as the message.
#include "cli/files/model_choice.h"

#include "cli/output/failure.h"

namespace prncfg::cli {

Model LoadNamedModel(const std::string& value) {
  Model model;
  const std::string reason = host::files::LoadModel(value, model);
  if (!reason.empty()) throw FileError(reason + ".");
  return model;
}

Model RequireModel(const std::string& value, const std::string& command) {
  if (value.empty()) {
    throw UsageError(command +
                     " needs a model: give --model ID (or --model FILE); prncfg models "
                     "lists the models found.");
  }
  return LoadNamedModel(value);
}

}  // namespace prncfg::cli
