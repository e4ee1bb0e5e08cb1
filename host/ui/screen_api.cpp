// The API calls, each over the command that the utility runs for it, its
// output captured instead of printed.
#include "ui/screen_api.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <nlohmann/json.hpp>

#include "cli/commands/commands.h"
#include "cli/files/backup_file.h"
#include "cli/files/profile.h"
#include "cli/files/user_file.h"
#include "cli/output/console.h"
#include "cli/output/failure.h"
#include "cli/output/output.h"
#include "cli/printer/setting_arguments.h"
#include "cli/printer/switch_text.h"
#include "files/strict_json.h"
#include "ui/access_rules.h"

namespace prncfg::ui {
namespace {

using cli::Failure;
using cli::FailureKind;
using cli::ordered_json;

// A failure's kind as an HTTP status: the request is at fault for usage and
// file failures, the printer or its port (the gateway) for the others.
int StatusOf(const Failure& failure) {
  switch (failure.Kind()) {
    case FailureKind::kUsage:
    case FailureKind::kFile:
      return 400;
    case FailureKind::kPort:
    case FailureKind::kPrinter:
    case FailureKind::kReadBack:
      return 502;
    case FailureKind::kInterrupted:
      return 503;
    case FailureKind::kOutput:
      break;
  }
  return 500;
}

// Runs `run` as `prncfg --json NAME` would, with no arguments of its own
// (what it works on is in `run`); the document it prints, success or
// failure, is the answer.
Answer RunCaptured(const std::string& name, const cli::GlobalOptions& global,
                   const std::function<int(const cli::Invocation&)>& run) {
  Answer answer;
  const cli::Arguments none;
  cli::Output output(true, true, &answer.body);
  output.SetCommand(name);
  try {
    run({global, none, output});
  } catch (const Failure& failure) {
    answer.body.clear();
    output.Error(failure);
    answer.status = StatusOf(failure);
  }
  return answer;
}

// The name an upload goes by in messages: the file's own name as the page
// sends it (never a path: the last part only), without control characters,
// at most 80 bytes; "(uploaded)" when none is given.
std::string UploadName(const std::string& given) {
  const auto slash = given.find_last_of("/\\");
  std::string name = slash == std::string::npos ? given : given.substr(slash + 1);
  name.erase(
      std::remove_if(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }),
      name.end());
  if (name.size() > 80) {
    name.resize(80);
    // Not inside a character of several bytes: its start goes too.
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) {
      name.pop_back();
    }
    if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) name.pop_back();
  }
  return name.empty() ? "(uploaded)" : name;
}

// "prncfg-backup-tcp-192.168.1.50-20270103T070812Z.json": the port and the
// time the backup was made (`created`, as the file says), in the characters
// a file name takes on every system.
std::string BackupName(const std::string& port, const std::string& created) {
  std::string part;
  for (const char c : port.substr(0, 48)) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_') {
      part += c;
    } else if (!part.empty() && part.back() != '-') {
      part += '-';
    }
  }
  while (!part.empty() && part.back() == '-') part.pop_back();
  std::string stamp;
  for (const char c : created) {
    if (c != '-' && c != ':') stamp += c;
  }
  return "prncfg-backup-" + (part.empty() ? std::string("port") : part) +
         (stamp.empty() ? "" : "-" + stamp) + ".json";
}

Answer Document(const std::string& command, const ordered_json& fields) {
  Answer answer;
  cli::Output output(true, true, &answer.body);
  output.SetCommand(command);
  output.Document(fields);
  return answer;
}

}  // namespace

Answer FailureAnswer(const std::string& command, const Failure& failure, int status) {
  Answer answer;
  cli::Output output(true, true, &answer.body);
  output.SetCommand(command);
  output.Error(failure);
  answer.status = status != 0 ? status : StatusOf(failure);
  return answer;
}

namespace {

// The switches of a query's switches= ("1,5,8", "1-8", mixes such as
// "1-3,8"; 1 to 8 when it is absent) as read targets; throws a usage Failure
// for anything else.
std::vector<MemorySwitchRecord> SwitchesOf(const host::RequestTarget& target) {
  const host::QueryItem* item = target.Find("switches");
  const std::string text = item != nullptr ? item->value : "1-8";
  const auto bad = [&text]() {
    return cli::UsageError(
        "switches= wants switch numbers 1 to 255 as a comma list of numbers "
        "and ranges, such as 1,5,8 or 1-8, not '" +
        text + "'.");
  };
  std::vector<uint8_t> numbers;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string range = text.substr(start, end - start);
    const auto dash = range.find('-');
    const auto first = cli::ParseSwitchNumber(range.substr(0, dash));
    const auto last =
        dash == std::string::npos ? first : cli::ParseSwitchNumber(range.substr(dash + 1));
    if (!first || !last || *last < *first) throw bad();
    for (int n = *first; n <= *last; ++n) numbers.push_back(static_cast<uint8_t>(n));
    start = end + 1;
  }
  return cli::SwitchRecords(numbers);
}

}  // namespace

ScreenApi::ScreenApi(cli::GlobalOptions global, std::vector<PortChoice> ports,
                     std::optional<size_t> current)
    : global_(std::move(global)), ports_(std::move(ports)), current_(current) {
  global_.json = true;
  global_.quiet = true;
}

Answer ScreenApi::Ports() const {
  std::lock_guard<std::mutex> lock(mutex_);
  ordered_json list = ordered_json::array();
  for (size_t i = 0; i < ports_.size(); ++i) {
    list.push_back({{"index", i}, {"uri", ports_[i].uri}, {"description", ports_[i].description}});
  }
  return Document(
      "ports",
      {{"ports", list}, {"current", current_ ? ordered_json(*current_) : ordered_json(nullptr)}});
}

Answer ScreenApi::ChoosePort(const std::string& body) {
  try {
    nlohmann::json doc;
    const std::string why = host::files::ParseStrictJson(body, doc);
    if (!why.empty()) throw cli::UsageError("The request body for /api/port " + why);
    const auto index = doc.is_object() ? doc.find("index") : doc.end();
    if (index == doc.end() || !index->is_number_unsigned() || *index >= ports_.size()) {
      throw cli::UsageError(
          "The request body for /api/port must be {\"index\": N} with N from 0 to " +
          std::to_string(ports_.size() - 1) + ", a port of GET /api/ports.");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = index->get<size_t>();
    if (current_ != openIndex_) open_.reset();
  } catch (const Failure& failure) {
    return FailureAnswer("port", failure);
  }
  Answer answer = Ports();
  return answer;
}

void ScreenApi::OfferModels(std::vector<host::files::Model> models,
                            std::vector<host::files::RefusedModel> refused,
                            std::optional<size_t> current) {
  std::lock_guard<std::mutex> lock(mutex_);
  models_ = std::move(models);
  refusedModels_ = std::move(refused);
  currentModel_ = current;
}

Answer ScreenApi::Models() const {
  std::lock_guard<std::mutex> lock(mutex_);
  ordered_json list = ordered_json::array();
  for (size_t i = 0; i < models_.size(); ++i) {
    list.push_back({{"index", i},
                    {"model", models_[i].id},
                    {"name", models_[i].name},
                    {"file", models_[i].file},
                    {"fields", models_[i].fields.size()}});
  }
  ordered_json refused = ordered_json::array();
  for (const auto& file : refusedModels_) {
    refused.push_back({{"file", file.file}, {"reason", file.reason}});
  }
  // The chosen model's fields, with the values each takes, for the page to
  // draw them; their values on the printer come with /api/read.
  ordered_json fields = nullptr;
  if (currentModel_) {
    fields = ordered_json::array();
    for (const auto& field : models_[*currentModel_].fields) {
      ordered_json values = ordered_json::array();
      for (const auto& value : field.Values()) {
        values.push_back({{"value", value}, {"digits", *field.DigitsOf(value)}});
      }
      fields.push_back({{"name", field.name},
                        {"label", field.label},
                        {"description", field.description},
                        {"switch", field.switchNumber},
                        {"bits", field.bits},
                        {"flag", field.flag},
                        {"values", values},
                        {"default", field.defaultValue.empty() ? ordered_json(nullptr)
                                                               : ordered_json(field.defaultValue)},
                        {"readOnly", field.readOnly}});
    }
  }
  return Document(
      "models", {{"models", list},
                 {"current", currentModel_ ? ordered_json(*currentModel_) : ordered_json(nullptr)},
                 {"fields", fields},
                 {"refused", refused}});
}

Answer ScreenApi::ChooseModel(const std::string& body) {
  try {
    nlohmann::json doc;
    const std::string why = host::files::ParseStrictJson(body, doc);
    if (!why.empty()) throw cli::UsageError("The request body for /api/model " + why);
    std::lock_guard<std::mutex> lock(mutex_);
    if (models_.empty()) {
      throw cli::UsageError(
          "There is no model to choose: no model file was found when the screen started "
          "(prncfg models lists them).");
    }
    const auto index = doc.is_object() ? doc.find("index") : doc.end();
    if (index == doc.end() || !index->is_number_unsigned() || *index >= models_.size()) {
      throw cli::UsageError(
          "The request body for /api/model must be {\"index\": N} with N from 0 to " +
          std::to_string(models_.size() - 1) + ", a model of GET /api/models.");
    }
    currentModel_ = index->get<size_t>();
  } catch (const Failure& failure) {
    return FailureAnswer("model", failure);
  }
  return Models();
}

Answer ScreenApi::Progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Document("progress",
                  {{"running", running_}, {"label", label_}, {"percent", running_ ? percent_ : 0}});
}

Answer ScreenApi::Options() const {
  ordered_json list = ordered_json::array();
  for (const PrncfgOption* option : cli::SettingOptions()) {
    list.push_back({{"name", option->name},
                    {"switch", option->switchNumber},
                    {"bit", option->bit},
                    {"inverted", option->polarity == PRNCFG_POLARITY_INVERTED}});
  }
  return Document("options", {{"options", list}});
}

void ScreenApi::Begin(const std::string& label) {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = true;
  label_ = label;
  percent_ = 0;
}

void ScreenApi::End() {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
}

cli::GlobalOptions ScreenApi::OperationOptions() {
  cli::GlobalOptions options = global_;
  size_t index = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!current_) {
      throw cli::UsageError(
          "No port is chosen yet; choose one of the list (the virtual printer is there for "
          "practice).");
    }
    index = *current_;
    options.port = ports_[index].uri;
    // The chosen model by its file, so that it is the one offered.
    options.model = currentModel_ ? models_[*currentModel_].file : std::string();
  }
  if (open_ != nullptr && openIndex_ == index) {
    // What came while the port sat idle goes, and a peer that hung up
    // meanwhile (a printer or prncfg-sim dropping an idle client) shows
    // here, before the operation, rather than as its failure.
    open_->DiscardInput();
  }
  if (open_ != nullptr && (openIndex_ != index || !open_->IsOpen())) open_.reset();
  if (open_ == nullptr) {
    open_ = cli::OpenPort(options);
    openIndex_ = index;
  }
  options.connection = open_.get();
  options.progressListener = [this](const std::string& label, int32_t percent) {
    std::lock_guard<std::mutex> lock(mutex_);
    label_ = label;
    percent_ = percent;
  };
  return options;
}

Answer ScreenApi::Operation(const std::string& label, const std::string& command,
                            const std::function<Answer()>& run) {
  // From the moment the page is told an operation runs, an interrupt lets
  // it finish, and says so: not only during its library calls.
  const cli::HeldInterrupts held("", false);
  Begin(label);
  Answer answer;
  try {
    answer = run();
  } catch (const Failure& failure) {
    answer = FailureAnswer(command, failure);
  }
  End();
  // A port or printer failure (502) may leave the line in any state: the
  // next operation starts on a fresh one.
  if (answer.status >= 500) open_.reset();
  return answer;
}

Answer ScreenApi::Read(const host::RequestTarget& target) {
  return Operation("Reading", "read", [&] {
    std::vector<MemorySwitchRecord> records = SwitchesOf(target);
    return RunCaptured(cli::kReadCommand.name, OperationOptions(),
                       [&records](const cli::Invocation& in) {
                         return cli::ReadSwitches(in, std::move(records));
                       });
  });
}

Answer ScreenApi::Settings() {
  return Operation("Reading", "settings get", [&] {
    return RunCaptured(cli::kSettingsGetCommand.name, OperationOptions(),
                       cli::kSettingsGetCommand.run);
  });
}

Answer ScreenApi::Backup(const host::RequestTarget& target) {
  return Operation("Reading", "backup", [&] {
    std::vector<MemorySwitchRecord> records = SwitchesOf(target);
    const cli::GlobalOptions options = OperationOptions();
    cli::Session session(options);
    session.ReadSwitches(records);
    Answer answer;
    answer.body = cli::BackupText(records, options.port);
    answer.downloadName =
        BackupName(options.port, nlohmann::json::parse(answer.body).value("created", ""));
    return answer;
  });
}

Answer ScreenApi::Apply(const host::RequestTarget& target, const std::string& body) {
  const host::QueryItem* checkItem = target.Find("check");
  const bool check = checkItem != nullptr && checkItem->value == "1";
  return Operation(check ? "Reading" : "Writing", "apply", [&] {
    Answer answer;
    cli::Output output(true, true, &answer.body);
    output.SetCommand("apply");
    // The upload is named, not a path: nothing here is ever opened. The
    // page's own changes (from=changes) are no file of the user's.
    const host::QueryItem* from = target.Find("from");
    const bool changes = from != nullptr && from->value == "changes";
    const host::QueryItem* name = target.Find("name");
    cli::Profile profile = cli::ParseProfileText(
        body, changes ? "(the changes on the screen)" : UploadName(name ? name->value : ""));
    if (changes) profile.wantedBy = "the change";
    cli::Arguments arguments;
    arguments.FlagSlot("--check") = check;
    const cli::GlobalOptions options = OperationOptions();
    cli::ApplyProfile({options, arguments, output}, profile);
    return answer;
  });
}

}  // namespace prncfg::ui
