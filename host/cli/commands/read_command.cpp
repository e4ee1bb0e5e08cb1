// `prncfg read`: shows memory switches, the eight by default, as a table or
// as JSON.
#include <algorithm>
#include <optional>

#include "cli/commands/commands.h"
#include "cli/files/model_choice.h"
#include "cli/printer/switch_text.h"
#include "ports/connection.h"

namespace prncfg::cli {

int ReadSwitches(const Invocation& in, std::vector<MemorySwitchRecord> records) {
  // With a model, the fields of the switches read follow the table.
  std::optional<Model> model;
  if (!in.global.model.empty()) model = LoadNamedModel(in.global.model);
  Session session(in.global);
  try {
    session.ReadSwitches(records);
  } catch (Failure& failure) {
    // The switches answered before the failure are shown, then the failure.
    // The library fills the records in order; the first one still unread is
    // where it stopped.
    const auto unread =
        std::find_if(records.begin(), records.end(),
                     [](const MemorySwitchRecord& r) { return r.bits[0] == PRNCFG_BIT_KEEP; });
    const std::vector<MemorySwitchRecord> answered(records.begin(), unread);
    if (!answered.empty()) {
      failure.WithResult({{"switches", SwitchListJson(answered)}}, SwitchTable(answered));
    }
    throw;
  }
  if (in.output.Json()) {
    ordered_json document = {{"switches", SwitchListJson(records)}};
    if (model) {
      document["model"] = model->id;
      document["fields"] = FieldListJson(AllFields(*model), records);
    }
    in.output.Document(document);
  } else {
    std::string text = SwitchTable(records);
    if (model) {
      const auto fields = FieldListJson(AllFields(*model), records);
      text += fields.empty() ? "\nThe model " + model->id + " has no field in these switches.\n"
                             : "\n" + FieldTable(AllFields(*model), records);
    }
    in.output.Text(text);
  }
  return kExitOk;
}

namespace {

int Run(const Invocation& in) {
  return ReadSwitches(in, ParseSwitchList(in.arguments.List("switches")));
}

}  // namespace

const Command kReadCommand{
    "read",
    "Show memory switches (default 1 to 8)",
    {Positional("switches", "SWITCH", "Switch numbers, 1 to 255", ValueKind::kSwitchNumber, false,
                true)},
    {{"prncfg read", "switches 1 to 8 of the built-in printer"},
     {std::string("prncfg --port serial:") + host::kSerialDeviceExample + " read 5 8",
      "switches 5 and 8 over a serial line"},
     {"prncfg read --json 1", "switch 1 as a JSON document"}},
    Run,
};

}  // namespace prncfg::cli
