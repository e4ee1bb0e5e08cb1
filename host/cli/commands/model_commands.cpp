// The commands of model files: `models` and `models show` list what the
// search path holds; `fields get`, `fields set` and `reset` read and write
// a printer through its model's fields.
#include "cli/commands/commands.h"
#include "cli/commands/switch_writing.h"
#include "cli/files/model_choice.h"
#include "cli/files/profile.h"
#include "cli/printer/field_values.h"

namespace prncfg::cli {
namespace {

std::string BitList(const std::vector<int>& bits) {
  std::string text;
  for (const int bit : bits) text += (text.empty() ? "" : ",") + std::to_string(bit);
  return text;
}

int RunModels(const Invocation& in) {
  const host::files::ModelCatalog catalog = host::files::FindAllModels();
  if (in.output.Json()) {
    ordered_json models = ordered_json::array();
    for (const auto& model : catalog.models) {
      models.push_back({{"model", model.id},
                        {"name", model.name},
                        {"file", model.file},
                        {"fields", model.fields.size()}});
    }
    ordered_json refused = ordered_json::array();
    for (const auto& file : catalog.refused) {
      refused.push_back({{"file", file.file}, {"reason", file.reason}});
    }
    in.output.Document({{"models", models}, {"refused", refused}});
    return kExitOk;
  }
  size_t idWidth = 5;
  size_t nameWidth = 4;
  for (const auto& model : catalog.models) {
    idWidth = std::max(idWidth, model.id.size());
    nameWidth = std::max(nameWidth, model.name.size());
  }
  std::string text;
  if (catalog.models.empty()) {
    text = "No model files were found in the model folders.\n";
  } else {
    text = Padded("model", idWidth + 2) + Padded("name", nameWidth + 2) + "fields  file\n";
    for (const auto& model : catalog.models) {
      text += Padded(model.id, idWidth + 2) + Padded(model.name, nameWidth + 2) +
              Padded(std::to_string(model.fields.size()), 8) + model.file + "\n";
    }
  }
  if (!catalog.refused.empty()) {
    text += "Refused:\n";
    for (const auto& file : catalog.refused) text += "  " + file.reason + "\n";
  }
  in.output.Text(text);
  return kExitOk;
}

std::vector<int> SwitchesOf(const Model& model) {
  std::vector<int> numbers;
  for (const auto& field : model.fields) {
    if (std::find(numbers.begin(), numbers.end(), field.switchNumber) == numbers.end()) {
      numbers.push_back(field.switchNumber);
    }
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// Bits 8..1 of `number` that no field describes.
std::vector<int> Undescribed(const Model& model, int number) {
  std::vector<int> bits;
  for (int bit = 8; bit >= 1; --bit) {
    bool described = false;
    for (const auto& field : model.fields) {
      described =
          described || (field.switchNumber == number &&
                        std::find(field.bits.begin(), field.bits.end(), bit) != field.bits.end());
    }
    if (!described) bits.push_back(bit);
  }
  return bits;
}

int RunModelsShow(const Invocation& in) {
  const Model model = LoadNamedModel(in.arguments.Text("model"));
  if (in.output.Json()) {
    ordered_json switches = ordered_json::array();
    for (const int number : SwitchesOf(model)) {
      ordered_json fields = ordered_json::array();
      for (const auto& field : model.fields) {
        if (field.switchNumber != number) continue;
        ordered_json values = ordered_json::array();
        for (const auto& value : field.Values()) {
          values.push_back({{"value", value}, {"digits", *field.DigitsOf(value)}});
        }
        fields.push_back(
            {{"name", field.name},
             {"label", field.label},
             {"bits", field.bits},
             {"values", values},
             {"default", field.defaultValue.empty() ? ordered_json(nullptr)
                                                    : ordered_json(field.defaultValue)},
             {"readOnly", field.readOnly},
             {"description", field.description}});
      }
      switches.push_back(
          {{"number", number}, {"fields", fields}, {"undescribed", Undescribed(model, number)}});
    }
    in.output.Document({{"model", model.id},
                        {"name", model.name},
                        {"description", model.description},
                        {"file", model.file},
                        {"switches", switches}});
    return kExitOk;
  }
  std::string text = "Model " + model.id + ": " + model.name + "\n" +
                     (model.description.empty() ? "" : model.description + "\n") + "File " +
                     model.file + "\n";
  for (const int number : SwitchesOf(model)) {
    text += "switch " + std::to_string(number) + "\n";
    for (const auto& field : model.fields) {
      if (field.switchNumber != number) continue;
      std::string values;
      for (const auto& value : field.Values()) {
        values += (values.empty() ? "" : ", ") + value + " (" + *field.DigitsOf(value) + ")";
      }
      text += "  " + Padded((field.bits.size() == 1 ? "bit " : "bits ") + BitList(field.bits), 14) +
              field.name + "  " + field.label + (field.readOnly ? " (read-only)" : "") + "\n" +
              "                values " + values +
              (field.defaultValue.empty() ? "" : "; default " + field.defaultValue) + "\n";
      if (!field.description.empty()) text += "                " + field.description + "\n";
    }
    const auto rest = Undescribed(model, number);
    if (!rest.empty()) {
      text += "  " + Padded((rest.size() == 1 ? "bit " : "bits ") + BitList(rest), 14) +
              "no field describes " + (rest.size() == 1 ? "it" : "them") + "\n";
    }
  }
  in.output.Text(text);
  return kExitOk;
}

int RunFieldsGet(const Invocation& in) {
  const Model model = RequireModel(in.global.model, "fields get");
  const auto fields = ParseFieldNames(model, in.arguments.List("names"));
  std::vector<MemorySwitchRecord> records = SwitchesOfFields(fields);
  Session session(in.global);
  session.ReadSwitches(records);
  if (in.output.Json()) {
    in.output.Document({{"model", model.id}, {"fields", FieldListJson(fields, records)}});
  } else {
    in.output.Text(FieldTable(fields, records));
  }
  return kExitOk;
}

int RunFieldsSet(const Invocation& in) {
  const Model model = RequireModel(in.global.model, "fields set");
  const auto choices = ParseFieldAssignments(model, in.arguments.List("assignments"));
  return WriteRecords(in, RecordsForFields(choices), "");
}

int RunReset(const Invocation& in) {
  const Model model = RequireModel(in.global.model, "reset");
  const Profile defaults = DefaultsProfile(model);
  if (defaults.switches.empty()) {
    throw UsageError("The model " + model.id +
                     " gives no default for a field that is written; there is nothing to reset.");
  }
  return ApplyProfile(in, defaults);
}

}  // namespace

extern const Command kModelsCommand;
const Command kModelsCommand{
    "models",
    "List the model files found, and those refused with their reasons",
    {},
    {{"prncfg models", "every model on the search path"},
     {"prncfg models --json", "the same as a JSON document"}},
    RunModels,
};

extern const Command kModelsShowCommand;
const Command kModelsShowCommand{
    "models show",
    "Show a model's map: each switch's fields, their values and defaults",
    {Positional("model", "MODEL", "A model id, or a model file", ValueKind::kModel, true, false)},
    {{"prncfg models show virtual", "the fields of the virtual printer's switches"}},
    RunModelsShow,
};

extern const Command kFieldsGetCommand;
const Command kFieldsGetCommand{
    "fields get",
    "Show the model's fields with their values (default all)",
    {Positional("names", "NAME", "Field names of the model", ValueKind::kFieldName, false, true)},
    {{"prncfg --model virtual fields get", "every field of the virtual printer"},
     {"prncfg --model virtual fields get paperWidth --json", "one field as a JSON document"}},
    RunFieldsGet,
};

extern const Command kFieldsSetCommand;
const Command kFieldsSetCommand{
    "fields set",
    "Change fields in one set command; the other bits stay as they are",
    {Positional("assignments", "NAME=VALUE", "NAME=VALUE, a value as the model names it",
                ValueKind::kFieldChoice, true, true),
     BackupBeforeWriting(), Force(), NoVerify()},
    {{"prncfg --model virtual fields set paperWidth=\"58 mm\" buzzer=on", "two fields"}},
    RunFieldsSet,
};

extern const Command kResetCommand;
const Command kResetCommand{
    "reset",
    "Put every field the model gives a default back to it, as apply does",
    {Flag("--check", "Only report what would change; send no set command"),
     Flag("--exit-code", "Exit with status 3 when the printer was not at the model's defaults"),
     ValueOption("--backup", "FILE", "Save the touched switches' bits to FILE before changing any",
                 ValueKind::kFile),
     Force(), NoVerify()},
    {{"prncfg --model virtual reset", "the virtual printer's factory settings"},
     {"prncfg --model virtual reset --check --exit-code", "exit status 3 when off its defaults"}},
    RunReset,
};

}  // namespace prncfg::cli
