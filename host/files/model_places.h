// The system's part of the model search path: the user's, the machine's and
// the installed folders, made by posix/ or windows/.
#pragma once

#include <string>
#include <vector>

namespace prncfg::host::files {

// PRNCFG_MODEL_PATH's separator: ':' on POSIX, ';' on Windows.
char ModelPathSeparator();

// The value of an environment variable; empty when unset.
std::string Environment(const char* name);

// After PRNCFG_MODEL_PATH, in order: the user's folder, the machine's, then
// the installed models beside the running program and beside the module this
// code is linked into (the port library for a host that loads it).
std::vector<std::string> SystemModelFolders();

// The folder of the module (program or shared library) this code is in, and
// of the running program; empty when the system does not say.
std::string ModuleFolder();
std::string ProgramFolder();

}  // namespace prncfg::host::files
