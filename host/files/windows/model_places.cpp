// The model folders on Windows: %APPDATA%, %PROGRAMDATA%, and models\ beside
// the executables and DLLs (the install folder and the zips).
#include "files/model_places.h"

#include <windows.h>

#include <string>

namespace prncfg::host::files {
namespace {

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return "";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                      nullptr, nullptr);
  return narrow;
}

std::string FolderOfModule(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? "" : Narrow(path.substr(0, slash));
}

}  // namespace

char ModelPathSeparator() { return ';'; }

std::string Environment(const char* name) {
  const std::wstring wide(name, name + std::char_traits<char>::length(name));
  const DWORD size = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (size == 0) return "";
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), size);
  value.resize(length);
  return Narrow(value);
}

std::string ModuleFolder() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&ModuleFolder), &module)) {
    return "";
  }
  return FolderOfModule(module);
}

std::string ProgramFolder() { return FolderOfModule(nullptr); }

std::vector<std::string> SystemModelFolders() {
  std::vector<std::string> folders;
  if (!Environment("APPDATA").empty())
    folders.push_back(Environment("APPDATA") + "\\prncfg\\models");
  if (!Environment("PROGRAMDATA").empty()) {
    folders.push_back(Environment("PROGRAMDATA") + "\\prncfg\\models");
  }
  for (const std::string& folder : {ProgramFolder(), ModuleFolder()}) {
    if (!folder.empty()) folders.push_back(folder + "\\models");
  }
  return folders;
}

}  // namespace prncfg::host::files
