// `prncfg ui`, the command that serves the technician's screen; the
// program's table (host/app) lists it with the utility's own commands.
#pragma once

#include "cli/commands/command.h"

namespace prncfg::ui {

extern const cli::Command kUiCommand;

}  // namespace prncfg::ui
