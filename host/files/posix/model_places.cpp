// The model folders on POSIX: $XDG_CONFIG_HOME (or ~/.config), /etc, and
// ../share/prncfg/models from the installed program's and library's folders.
#include "files/model_places.h"

#include <limits.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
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

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  return FolderOfPath(std::string(path, static_cast<size_t>(length)));
}

// The loaded object whose segments hold `address`: its file name, "" for
// the program itself. dl_iterate_phdr, unlike dladdr, is as old as the
// oldest C library the port library is built to run on.
struct ModuleSearch {
  uintptr_t address = 0;
  bool found = false;
  std::string name;
};

int FindModule(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<ModuleSearch*>(data);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (search->address >= start && search->address < start + segment.p_memsz) {
      search->found = true;
      search->name = info->dlpi_name != nullptr ? info->dlpi_name : "";
      return 1;
    }
  }
  return 0;
}

std::string ModuleFolder() {
  ModuleSearch search;
  search.address = reinterpret_cast<uintptr_t>(&ModuleFolder);
  dl_iterate_phdr(FindModule, &search);
  if (!search.found) return "";
  if (search.name.empty()) return ProgramFolder();
  char resolved[PATH_MAX];
  if (realpath(search.name.c_str(), resolved) == nullptr) return "";
  return FolderOfPath(resolved);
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
  // A bundle (the Python wheel) keeps the models beside the library; a
  // program's own folder holds none.
  const std::string library = ModuleFolder();
  if (!library.empty() && library != ProgramFolder()) folders.push_back(library + "/models");
  return folders;
}

}  // namespace prncfg::host::files
