// `prncfg ui`: the technician's screen, a page on this machine that reads,
// changes, compares and backs up the printer's switches through the API of
// screen_api.h.
#include "ui/ui_command.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/files/model_choice.h"
#include "cli/output/console.h"
#include "cli/output/failure.h"
#include "ports/connection.h"
#include "ports/port_list.h"
#include "ui/access_rules.h"
#include "ui/listen_address.h"
#include "ui/screen_api.h"
#include "ui/screen_server.h"
#include "ui/system_access.h"

namespace prncfg::ui {
namespace {

using cli::Failure;
using cli::FailureKind;

// 256 bits: far beyond guessing, even at the rate a local page could try.
constexpr size_t kTokenBytes = 32;

// `count` random bytes as hex.
std::string RandomHex(size_t count) {
  uint8_t bytes[kTokenBytes];
  std::string reason;
  if (!FillRandom(bytes, count, reason)) {
    throw Failure(FailureKind::kPort, "Cannot make the screen's token: " + reason + ".");
  }
  std::string hex;
  for (size_t i = 0; i < count; ++i) hex += cli::Hex(bytes[i]);
  return hex;
}

// A folder of this run for the practice printer's state, so that its
// switches last from one request to the next, and removed at the end.
class PracticeFolder {
 public:
  explicit PracticeFolder(const std::string& name) {
    std::error_code error;
    path_ = std::filesystem::temp_directory_path(error) / ("prncfg-ui-" + name);
    std::string reason = error ? error.message() : "";
    // Another local user must not replace the forwarding page or the state.
    if (error || !MakePrivateFolder(path_, reason)) {
      throw Failure(FailureKind::kPort, "Cannot make a folder for the virtual printer in " +
                                            path_.parent_path().string() + ": " + reason + ".");
    }
  }
  ~PracticeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  PracticeFolder(const PracticeFolder&) = delete;
  PracticeFolder& operator=(const PracticeFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string StateFile() const { return (path_ / "switches.json").string(); }

 private:
  std::filesystem::path path_;
};

// The machine's printer ports, as `prncfg ports` lists them; none when the
// system's list cannot be read, which is said on stderr.
std::vector<host::PortListing> FoundPorts() {
  std::vector<host::PortListing> ports;
  try {
    ports = host::ListPorts();
  } catch (const host::PortListError& error) {
    std::fprintf(stderr, "prncfg: %s\n", error.what());
  }
  // The descriptions come from the devices: one clean line each, as
  // FormatPortList writes them.
  for (host::PortListing& port : ports) {
    const std::string line = host::FormatPortList({port});
    port.description = line.substr(port.uri.size() + 1, line.size() - port.uri.size() - 2);
  }
  return ports;
}

// The screen's list of ports: the one --port named, if any, the ports found
// on the machine, and the virtual printer for practice. The screen starts on
// the --port one, or with none chosen.
// The models on the search path, offered by the screen; --model is chosen
// from the start (and offered too, when it is a file of none of the model
// folders). A --model that is refused ends the command, as it would any other.
void OfferModels(const std::string& given, ScreenApi& api) {
  host::files::ModelCatalog catalog = host::files::FindAllModels();
  std::optional<size_t> current;
  if (!given.empty()) {
    host::files::Model model = cli::LoadNamedModel(given);
    for (size_t i = 0; i < catalog.models.size() && !current; ++i) {
      if (catalog.models[i].file == model.file ||
          (!host::files::NamesModelFile(given) && catalog.models[i].id == model.id)) {
        current = i;
      }
    }
    if (!current) {
      catalog.models.push_back(std::move(model));
      current = catalog.models.size() - 1;
    }
  }
  api.OfferModels(std::move(catalog.models), std::move(catalog.refused), current);
}

std::vector<PortChoice> PortChoices(const cli::GlobalOptions& global,
                                    const PracticeFolder& practice,
                                    std::optional<size_t>& current) {
  std::vector<PortChoice> ports;
  // A bare sim: forgets between requests; the practice printer is that
  // printer, remembered while the screen runs.
  const bool givenIsPractice = global.port == "sim:";
  if (global.portGiven && !givenIsPractice) {
    ports.push_back({global.port, "The printer on " + global.port});
  }
  for (const host::PortListing& found : FoundPorts()) {
    if (global.portGiven && found.uri == global.port) continue;
    ports.push_back({found.uri, found.description.empty()
                                    ? found.uri
                                    : found.description + " (" + found.uri + ")"});
  }
  ports.push_back({"sim:" + practice.StateFile(),
                   "Virtual printer, for practice (forgets its switches when the screen stops)"});
  if (global.portGiven) current = givenIsPractice ? ports.size() - 1 : 0;
  return ports;
}

std::vector<std::string> HostsFor(const ListenAddress& address, uint16_t port) {
  const std::string suffix = ":" + std::to_string(port);
  if (address.loopback) return {address.host + suffix, "localhost" + suffix};
  return {address.host + suffix};
}

int Run(const cli::Invocation& in) {
  const ListenAddress address = ParseListenAddress(in.arguments.Text("--listen"));
  const std::string token = RandomHex(kTokenBytes);
  // A name of its own: anyone may list the temporary folder, and no part of
  // the token may show there.
  PracticeFolder practice(RandomHex(8));
  std::optional<size_t> current;
  std::vector<PortChoice> ports = PortChoices(in.global, practice, current);
  ScreenApi api(in.global, std::move(ports), current);
  OfferModels(in.global.model, api);
  ScreenServer server(address.bare, address.port, api);
  server.SetRules(
      std::make_unique<AccessRules>(token, HostsFor(address, server.Port()), server.Port()));

  const std::string url =
      "http://" + address.host + ":" + std::to_string(server.Port()) + "/?token=" + token;
  if (!address.loopback)
    std::fprintf(stderr, "%s\n", ExposedWarning(address, server.Port()).c_str());
  // The address is the first line, flushed, so that a script (or a test)
  // can read it and go on while the screen runs; it ends in LF alone.
  WriteStdoutLinesAsLf();
  if (in.output.Json()) {
    // One line, unlike the other documents: a reader takes the first line.
    const cli::ordered_json line = {{"ok", true}, {"command", "ui"}, {"url", url}};
    in.output.Text(line.dump() + "\n");
  } else {
    in.output.Text(url + "\n");
  }
  if (!in.arguments.Flag("--no-browser") && HasDesktop() && !OpenInBrowser(url, practice.Path())) {
    std::fprintf(stderr, "prncfg: could not open a browser; open the address above.\n");
  }
  if (!in.output.Json() && !in.output.Quiet()) {
    std::fprintf(stderr, "prncfg: serving the technician's screen; Ctrl-C stops it.\n");
  }
  cli::StopOnInterrupt([&server] { server.Stop(); });
  server.Run();
  cli::StopOnInterrupt(nullptr);
  return cli::kExitOk;
}

}  // namespace

const cli::Command kUiCommand{
    "ui",
    "Serve the technician's screen: the switches as a grid in the browser",
    {cli::ValueOption(
         "--listen", "ADDR:PORT",
         "Address to serve on; port 0 takes a free one. An address beyond loopback is served "
         "with a warning; 0.0.0.0 and :: are refused",
         cli::ValueKind::kAddress, ui::kDefaultListen),
     cli::Flag("--no-browser", "Print the address only; do not open a browser")},
    {{std::string("prncfg --port serial:") + host::kSerialDeviceExample + " ui",
      "the screen for the printer on a serial line"},
     {"prncfg ui --no-browser", "print the address; choose the port on the page"}},
    Run,
};

}  // namespace prncfg::ui
