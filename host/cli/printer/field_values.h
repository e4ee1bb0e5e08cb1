// A model's fields on the printer: the values of the bits read, the
// arguments that set them (case forgiven, near misses named), the records
// that carry them and their text and JSON forms.
#pragma once

#include <prncfg.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "files/model_file.h"

namespace prncfg::cli {

using host::files::Model;
using host::files::ModelField;

struct FieldChoice {
  const ModelField* field;
  std::string value;   // as the model spells it
  std::string digits;  // one per bit, in the field's order
};

// `fields get`: the fields named (in any case), each once; all when none.
// Throws a usage Failure for an unknown name, suggesting a near one.
std::vector<const ModelField*> ParseFieldNames(const Model& model,
                                               const std::vector<std::string>& args);

// `fields set`: NAME=VALUE arguments. Throws a usage Failure for a
// malformed argument, an unknown name or value (listing the field's values),
// a read-only field, or a field given two values.
std::vector<FieldChoice> ParseFieldAssignments(const Model& model,
                                               const std::vector<std::string>& args);

// The field's value as the bits of its switch say; a pattern no choice
// names is "unknown (DIGITS)".
std::string FieldValue(const ModelField& field, const MemorySwitchRecord& record);

// One record per switch the choices touch, in the order first touched, with
// the fields' bits set and every other bit left as the printer has it.
std::vector<MemorySwitchRecord> RecordsForFields(const std::vector<FieldChoice>& choices);

// Records to read the switches the fields are in, each once, in the order
// first named.
std::vector<MemorySwitchRecord> SwitchesOfFields(const std::vector<const ModelField*>& fields);

// The fields among `fields` whose switch is in `records`, with their
// values: as JSON ({"name", "label", "value", "default", "switch", "bits",
// "digits", "readOnly"}, default null when none) and as lines for people.
nlohmann::ordered_json FieldListJson(const std::vector<const ModelField*>& fields,
                                     const std::vector<MemorySwitchRecord>& records);
std::string FieldTable(const std::vector<const ModelField*>& fields,
                       const std::vector<MemorySwitchRecord>& records);

// Every field of the model.
std::vector<const ModelField*> AllFields(const Model& model);

}  // namespace prncfg::cli
