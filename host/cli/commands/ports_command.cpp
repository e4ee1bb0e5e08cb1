// `prncfg ports`: the printer ports this machine has, as the URIs --port
// takes, so that a technician finds the printer's port without guessing.
// The list is the port layer's, the same that libprncfg-port gives.
#include <algorithm>

#include "cli/commands/commands.h"
#include "ports/port_list.h"

namespace prncfg::cli {
namespace {

int RunPorts(const Invocation& in) {
  std::vector<host::PortListing> ports;
  try {
    ports = host::ListPorts();
  } catch (const host::PortListError& error) {
    throw Failure(FailureKind::kPort, error.what());
  }
  // The descriptions come from the devices: written as FormatPortList
  // cleans them, one line each.
  for (host::PortListing& port : ports) {
    const std::string line = host::FormatPortList({port});
    port.description = line.substr(port.uri.size() + 1, line.size() - port.uri.size() - 2);
  }
  if (in.output.Json()) {
    ordered_json list = ordered_json::array();
    for (const auto& port : ports) {
      list.push_back({{"uri", port.uri}, {"description", port.description}});
    }
    in.output.Document({{"ports", list}});
    return kExitOk;
  }
  if (ports.empty()) {
    if (!in.output.Quiet()) {
      in.output.Text(
          "No printer ports found. A printer on the network is tcp:HOST; the built-in virtual "
          "printer is sim:.\n");
    }
    return kExitOk;
  }
  size_t width = 0;
  for (const auto& port : ports) width = std::max(width, port.uri.size());
  std::string text;
  for (const auto& port : ports) text += Padded(port.uri, width + 2) + port.description + "\n";
  in.output.Text(text);
  return kExitOk;
}

}  // namespace

const Command kPortsCommand{
    "ports",
    "List this machine's printer ports as --port URIs",
    {},
    {{"prncfg ports", "serial ports and USB printers, with their names"},
     {"prncfg --json ports", "the same as a JSON document"}},
    RunPorts,
    false,
};

}  // namespace prncfg::cli
