// The model search path and the lookups on it: one folder list for every
// front end, a user's file before the machine's before the installed one.
#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "files/file_safety.h"
#include "files/model_file.h"
#include "files/model_places.h"

namespace prncfg::host::files {
namespace {

namespace fs = std::filesystem;

constexpr const char* kExtension = ".json";
// Written by CMake into the build folder: the path of the tree's models/.
constexpr const char* kTreeMarker = "prncfg-tree-models.txt";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Reads and parses one file; "" or the whole reason it cannot be used.
std::string ReadModelFile(const std::string& path, Model& model, bool& missing) {
  std::string content;
  std::string reason;
  missing = false;
  switch (ReadRegularFile(path, kMaxModelFileBytes, content, reason)) {
    case ReadOutcome::kRead:
      return ParseModel(content, path, model);
    case ReadOutcome::kMissing:
      missing = true;
      return path + ": " + reason;
    case ReadOutcome::kTooLarge:
      return path + ": the file is larger than 1 MiB, far more than a model file holds";
    default:
      return path + ": the file cannot be read: " + reason;
  }
}

// ID.json must describe the model ID, so that a copied file is not taken
// for the model its name promises.
std::string CheckNamedAfter(const Model& model, const std::string& path) {
  std::string stem = BaseName(path);
  stem.resize(stem.size() - std::char_traits<char>::length(kExtension));
  if (model.id == stem) return "";
  return path + ": its model is \"" + model.id + "\", but its file name says \"" + stem + "\"";
}

// The folder the build tree's marker file names, looked for in `folder` and
// the three above it; empty when there is none.
std::string TreeModels(const std::string& folder) {
  if (folder.empty()) return "";
  fs::path at = fs::u8path(folder);
  for (int level = 0; level < 4 && !at.empty(); ++level, at = at.parent_path()) {
    std::string content;
    std::string reason;
    const std::string marker = (at / kTreeMarker).u8string();
    if (ReadRegularFile(marker, 4096, content, reason) == ReadOutcome::kRead) {
      while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) {
        content.pop_back();
      }
      return content;
    }
    if (at == at.parent_path()) break;
  }
  return "";
}

std::string Joined(const std::vector<std::string>& folders) {
  std::string text;
  for (const auto& folder : folders) text += (text.empty() ? "" : ", ") + folder;
  return text;
}

}  // namespace

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool NamesModelFile(const std::string& value) {
  return value.find_first_of("/\\") != std::string::npos || EndsWith(value, kExtension);
}

std::vector<std::string> ModelFolders() {
  std::vector<std::string> folders;
  const std::string list = Environment("PRNCFG_MODEL_PATH");
  size_t start = 0;
  while (start <= list.size() && !list.empty()) {
    const size_t end = std::min(list.find(ModelPathSeparator(), start), list.size());
    // An empty entry (a:b::c) names no folder.
    if (end > start) folders.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  for (auto& folder : SystemModelFolders()) folders.push_back(std::move(folder));
  // A program of the build tree finds the tree's own models: the build
  // folder names them in a file of its own, a few folders above the
  // program, so that no path of the build is written into the program.
  for (const std::string& folder : {ProgramFolder(), ModuleFolder()}) {
    const std::string tree = TreeModels(folder);
    if (!tree.empty()) {
      folders.push_back(tree);
      break;
    }
  }
  std::vector<std::string> unique;
  for (auto& folder : folders) {
    // ../share from bin/ reads as the folder it is.
    folder = fs::u8path(folder).lexically_normal().u8string();
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    if (std::find(unique.begin(), unique.end(), folder) == unique.end()) unique.push_back(folder);
  }
  return unique;
}

ModelCatalog FindAllModels() {
  ModelCatalog catalog;
  std::set<std::string> seen;
  for (const std::string& folder : ModelFolders()) {
    std::error_code error;
    std::vector<std::string> files;
    for (fs::directory_iterator it(fs::u8path(folder), error), end; !error && it != end;
         it.increment(error)) {
      const std::string path = it->path().u8string();
      if (EndsWith(path, kExtension)) files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    for (const std::string& path : files) {
      Model model;
      bool missing = false;
      std::string reason = ReadModelFile(path, model, missing);
      if (reason.empty()) reason = CheckNamedAfter(model, path);
      if (!reason.empty()) {
        catalog.refused.push_back({path, reason});
      } else if (seen.insert(model.id).second) {
        catalog.models.push_back(std::move(model));
      }
    }
  }
  return catalog;
}

std::string LoadModel(const std::string& value, Model& model) {
  bool missing = false;
  if (NamesModelFile(value)) return ReadModelFile(value, model, missing);
  if (!IsModelId(value)) {
    return "\"" + value +
           "\" is neither a model id (lowercase letters, digits, '.', '_' and '-') nor a model "
           "file (a path with / or \\, or ending in .json)";
  }
  Model probe;
  probe.id = value;
  const std::vector<std::string> folders = ModelFolders();
  for (const std::string& folder : folders) {
    const std::string path =
        folder + (folder.back() == '/' || folder.back() == '\\' ? "" : "/") + value + kExtension;
    std::string reason = ReadModelFile(path, model, missing);
    if (missing) continue;
    if (reason.empty()) reason = CheckNamedAfter(model, path);
    return reason;
  }
  return "no model \"" + value + "\" is in the model folders (" + Joined(folders) +
         "); prncfg models lists the models found";
}

}  // namespace prncfg::host::files
