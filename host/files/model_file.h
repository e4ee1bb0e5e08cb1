// Model files: a printer model's switches in its own words. Each field names
// one bit (a flag, "on" or "off") or a group of bits of one switch (choices,
// each a label for a pattern of digits), with its factory default. The
// utility, the virtual printer and the port library read them here, through
// the strict JSON reader; docs/model.md describes every key and
// docs/model.schema.json states the same rules as a JSON Schema.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace prncfg::host::files {

constexpr const char* kModelFormat = "prncfg-model";
constexpr int kModelVersion = 1;
// A model file is a few kilobytes; the bound is that of every user file.
constexpr size_t kMaxModelFileBytes = 1 << 20;

struct ModelField {
  std::string name;
  std::string label;
  std::string description;  // empty when none
  int switchNumber = 0;
  // Bit numbers 1..8 in the order the choices' digits spell them.
  std::vector<int> bits;
  // A flag: one bit, "on" or "off"; onDigit is the bit's value when on.
  bool flag = true;
  char onDigit = '1';
  // label -> digits, in the file's order (choices only).
  std::vector<std::pair<std::string, std::string>> choices;
  std::string defaultValue;  // empty when none
  bool readOnly = false;

  // The values it takes, in order: "on", "off" or the choices' labels.
  std::vector<std::string> Values() const;
  // The value of `digits` (one per bit, in `bits`' order): a value, or
  // "unknown (DIGITS)" for a pattern no choice names.
  std::string ValueOf(const std::string& digits) const;
  // The digits of `value`, which must be one of Values() exactly.
  std::optional<std::string> DigitsOf(const std::string& value) const;
  // The field's digits in a switch's eight bits (index 0 is bit 1).
  std::string DigitsIn(const uint8_t (&switchBits)[8]) const;
};

struct Model {
  std::string id;
  std::string name;
  std::string description;  // empty when none
  std::string file;         // the path it was read from
  std::vector<ModelField> fields;

  const ModelField* Find(const std::string& name) const;
};

// Reads `content`, the text of the model file `file` (named in messages).
// Returns "" and fills `model`, or the reason it is refused, naming the
// file, the field and what is wrong:
//   counter-80.json: field paperWidth: choice "80 mm" has 1 digit for 2 bits
std::string ParseModel(const std::string& content, const std::string& file, Model& model);

// Where model files are looked for, first match wins: PRNCFG_MODEL_PATH (a
// path list), the user's folder, the machine's, then the installed ones and,
// in a build tree, the tree's own models/ (which the file
// prncfg-tree-models.txt of the build folder names).
std::vector<std::string> ModelFolders();

// The file name (after its last / or \) of a path.
std::string BaseName(const std::string& path);

// A value of --model (or a profile's "model") that names a file rather than
// an id: it holds / or \, or ends in .json.
bool NamesModelFile(const std::string& value);

// A model id: [a-z0-9][a-z0-9._-]*, at most 64 characters.
bool IsModelId(const std::string& id);

// A model file that could not be used, and why (the whole sentence).
struct RefusedModel {
  std::string file;
  std::string reason;
};

// Every model on the search path, the first of each id, and every file that
// was refused (a broken file hides no other).
struct ModelCatalog {
  std::vector<Model> models;
  std::vector<RefusedModel> refused;
};
ModelCatalog FindAllModels();

// The model `value` names: a file (NamesModelFile), or an id looked up on
// the search path, where ID.json must hold "model": ID. Returns "" and fills
// `model`, or the reason (the file, the field and what is wrong; or that no
// folder holds the id, listing the folders).
std::string LoadModel(const std::string& value, Model& model);

}  // namespace prncfg::host::files
