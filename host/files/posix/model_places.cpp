// The model folders on POSIX: $XDG_CONFIG_HOME (or ~/.config), /etc, and
// ../share/prncfg/models from the installed program's and library's folders.
#include "files/model_places.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>

namespace prncfg::host::files {
namespace {

std::string FolderOfPath(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

char ModelPathSeparator() { return ':'; }

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

std::string ModuleFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || info.dli_fname == nullptr) {
    return "";
  }
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) == nullptr) return "";
  return FolderOfPath(resolved);
}

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  return FolderOfPath(std::string(path, static_cast<size_t>(length)));
}

std::vector<std::string> SystemModelFolders() {
  std::vector<std::string> folders;
  // XDG: a relative XDG_CONFIG_HOME is to be ignored.
  const std::string config = Environment("XDG_CONFIG_HOME");
  if (!config.empty() && config[0] == '/') {
    folders.push_back(config + "/prncfg/models");
  } else if (!Environment("HOME").empty()) {
    folders.push_back(Environment("HOME") + "/.config/prncfg/models");
  }
  folders.push_back("/etc/prncfg/models");
  // The installed models are in the data folder, reached from the program's
  // folder (bin) and from the library's (lib, or lib/ARCH).
  for (const std::string& folder : {ProgramFolder(), ModuleFolder()}) {
    if (folder.empty()) continue;
    folders.push_back(folder + "/" + PRNCFG_MODELS_FROM_BINDIR);
    folders.push_back(folder + "/" + PRNCFG_MODELS_FROM_LIBDIR);
  }
  return folders;
}

}  // namespace prncfg::host::files
