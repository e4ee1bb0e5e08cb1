// Fields as values: read from a switch's bits, parsed from NAME=VALUE, and
// put into records for one set command.
#include "cli/printer/field_values.h"

#include <algorithm>

#include "cli/output/failure.h"
#include "cli/output/listing.h"
#include "cli/output/output.h"
#include "cli/output/suggestion.h"

namespace prncfg::cli {
namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

std::vector<std::string> FieldNames(const Model& model) {
  std::vector<std::string> names;
  for (const auto& field : model.fields) names.push_back(field.name);
  return names;
}

// The field of that name in any case (names are unique ignoring case).
const ModelField& FindField(const Model& model, const std::string& name) {
  for (const auto& field : model.fields) {
    if (SameIgnoringCase(field.name, name)) return field;
  }
  const std::string nearest = Nearest(name, FieldNames(model));
  throw UsageError("'" + name + "' is not a field of the model " + model.id +
                   (nearest.empty() ? ". " : "; did you mean " + nearest + "? ") +
                   "Its fields are " + Listed(FieldNames(model)) + ".");
}

const MemorySwitchRecord* RecordOf(const std::vector<MemorySwitchRecord>& records, int number) {
  for (const auto& record : records) {
    if (record.number == number) return &record;
  }
  return nullptr;
}

std::string Quoted(const std::string& value) {
  return value.find(' ') == std::string::npos ? value : "\"" + value + "\"";
}

}  // namespace

std::vector<const ModelField*> AllFields(const Model& model) {
  std::vector<const ModelField*> fields;
  for (const auto& field : model.fields) fields.push_back(&field);
  return fields;
}

std::vector<const ModelField*> ParseFieldNames(const Model& model,
                                               const std::vector<std::string>& args) {
  if (args.empty()) return AllFields(model);
  std::vector<const ModelField*> fields;
  for (const auto& name : args) {
    const ModelField* field = &FindField(model, name);
    if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
  }
  return fields;
}

std::vector<FieldChoice> ParseFieldAssignments(const Model& model,
                                               const std::vector<std::string>& args) {
  std::vector<FieldChoice> choices;
  for (const auto& arg : args) {
    const auto equals = arg.find('=');
    if (equals == std::string::npos || equals == 0) {
      throw UsageError("'" + arg + "' is not NAME=VALUE, for example " + model.fields[0].name +
                       "=" + Quoted(model.fields[0].Values()[0]) + ".");
    }
    const ModelField& field = FindField(model, arg.substr(0, equals));
    const std::string wanted = arg.substr(equals + 1);
    if (field.readOnly) {
      throw UsageError(field.name + " (" + field.label + ") is read-only in the model " + model.id +
                       ": prncfg shows it but never writes it.");
    }
    const auto values = field.Values();
    const auto value = std::find_if(values.begin(), values.end(), [&](const std::string& v) {
      return SameIgnoringCase(v, wanted);
    });
    if (value == values.end()) {
      std::vector<std::string> quoted;
      for (const auto& v : values) quoted.push_back(Quoted(v));
      throw UsageError(field.name + " (" + field.label + ") takes " + Listed(quoted, " or ") +
                       ", not '" + wanted + "'.");
    }
    const auto same = std::find_if(choices.begin(), choices.end(),
                                   [&](const FieldChoice& c) { return c.field == &field; });
    if (same != choices.end()) {
      if (same->value != *value) {
        throw UsageError(field.name + " is given both " + Quoted(same->value) + " and " +
                         Quoted(*value) + "; give it once.");
      }
      continue;
    }
    choices.push_back({&field, *value, *field.DigitsOf(*value)});
  }
  return choices;
}

std::string FieldValue(const ModelField& field, const MemorySwitchRecord& record) {
  return field.ValueOf(field.DigitsIn(record.bits));
}

std::vector<MemorySwitchRecord> RecordsForFields(const std::vector<FieldChoice>& choices) {
  std::vector<MemorySwitchRecord> records;
  for (const auto& choice : choices) {
    auto record = std::find_if(records.begin(), records.end(), [&](const MemorySwitchRecord& r) {
      return r.number == choice.field->switchNumber;
    });
    if (record == records.end()) {
      MemorySwitchRecord added{};
      added.number = static_cast<uint8_t>(choice.field->switchNumber);
      std::fill(std::begin(added.bits), std::end(added.bits), PRNCFG_BIT_KEEP);
      records.push_back(added);
      record = records.end() - 1;
    }
    for (size_t i = 0; i < choice.field->bits.size(); ++i) {
      record->bits[choice.field->bits[i] - 1] = choice.digits[i] == '1' ? 1 : 0;
    }
  }
  return records;
}

std::vector<MemorySwitchRecord> SwitchesOfFields(const std::vector<const ModelField*>& fields) {
  std::vector<MemorySwitchRecord> records;
  for (const auto* field : fields) {
    if (RecordOf(records, field->switchNumber) != nullptr) continue;
    MemorySwitchRecord record{};
    record.number = static_cast<uint8_t>(field->switchNumber);
    std::fill(std::begin(record.bits), std::end(record.bits), PRNCFG_BIT_KEEP);
    records.push_back(record);
  }
  return records;
}

nlohmann::ordered_json FieldListJson(const std::vector<const ModelField*>& fields,
                                     const std::vector<MemorySwitchRecord>& records) {
  auto list = nlohmann::ordered_json::array();
  for (const auto* field : fields) {
    const MemorySwitchRecord* record = RecordOf(records, field->switchNumber);
    if (record == nullptr) continue;
    list.push_back(
        {{"name", field->name},
         {"label", field->label},
         {"value", FieldValue(*field, *record)},
         {"default", field->defaultValue.empty() ? nlohmann::ordered_json(nullptr)
                                                 : nlohmann::ordered_json(field->defaultValue)},
         {"switch", field->switchNumber},
         {"bits", field->bits},
         {"digits", field->DigitsIn(record->bits)},
         {"readOnly", field->readOnly}});
  }
  return list;
}

std::string FieldTable(const std::vector<const ModelField*>& fields,
                       const std::vector<MemorySwitchRecord>& records) {
  size_t nameWidth = 5;
  size_t valueWidth = 5;
  for (const auto* field : fields) {
    if (const auto* record = RecordOf(records, field->switchNumber)) {
      nameWidth = std::max(nameWidth, field->name.size());
      valueWidth = std::max(valueWidth, FieldValue(*field, *record).size());
    }
  }
  std::string text =
      Padded("field", nameWidth + 2) + Padded("value", valueWidth + 2) + "switch.bits  label\n";
  for (const auto* field : fields) {
    const MemorySwitchRecord* record = RecordOf(records, field->switchNumber);
    if (record == nullptr) continue;
    const std::string value = FieldValue(*field, *record);
    std::string bits;
    for (const int bit : field->bits) bits += (bits.empty() ? "" : ",") + std::to_string(bit);
    std::string notes;
    if (!field->defaultValue.empty()) {
      notes =
          value == field->defaultValue ? " (default)" : " (default " + field->defaultValue + ")";
    }
    if (field->readOnly) notes += " (read-only)";
    text += Padded(field->name, nameWidth + 2) + Padded(value, valueWidth + 2) +
            Padded(std::to_string(field->switchNumber) + "." + bits, 13) + field->label + notes +
            "\n";
  }
  return text;
}

}  // namespace prncfg::cli
