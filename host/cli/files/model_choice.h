// The model a command works with, named by --model or a profile, loaded by
// the model file reader (files/model_file.h) with its refusals as file
// Failures.
#pragma once

#include <string>

#include "cli/printer/field_values.h"

namespace prncfg::cli {

// The model `value` names (an id or a file). Throws a file Failure (exit 2)
// with the reader's reason: the file, the field and what is wrong.
Model LoadNamedModel(const std::string& value);

// The model of --model for `command`; a usage Failure when none was given.
Model RequireModel(const std::string& value, const std::string& command);

}  // namespace prncfg::cli
