// PrncfgPortOpen over the virtual printer's query options: whatever the
// options and the message size, the open either gives a port whose record is
// filled and whose message is empty, or PRNCFG_PORT_ERR_URI (for a model
// option, PRNCFG_PORT_ERR_OPEN: the model's refusal) and no port; the
// message always ends within its size and not a byte beyond it is written;
// and the slot comes back on close. Only "sim:?" URIs are made, so no file,
// device or host is touched (a state file would leave its lock file behind).
// Input: the first byte is the message size, the rest the query.
#include <prncfg_port.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using prncfg::fuzz::Require;
  if (size == 0) return 0;
  const uint32_t messageSize = data[0];
  std::string query(reinterpret_cast<const char*>(data + 1), size - 1);
  query.resize(query.find('\0') == std::string::npos ? query.size() : query.find('\0'));
  const std::string uri = "sim:?" + query;

  char message[260];
  std::memset(message, 0x5a, sizeof message);
  PrncfgPort* port = nullptr;
  const int32_t result = PrncfgPortOpen(uri.c_str(), 50, &port, message, messageSize);
  Require(message[messageSize] == 0x5a, "a byte past the message size was written");
  if (messageSize > 0) {
    Require(std::memchr(message, '\0', messageSize) != nullptr, "the message does not end");
  }
  if (result == PRNCFG_OK) {
    Require(port != nullptr, "a port that opened is NULL");
    Require(messageSize == 0 || message[0] == '\0', "a port that opened has a message");
    PortInterface* record = PrncfgPortRecord(port);
    Require(record != nullptr && record->handle != 0 && record->read != nullptr &&
                record->write != nullptr && record->writeCheck != nullptr &&
                record->prepareHook != nullptr,
            "the record of an open port is not filled");
    PrncfgPortClose(&port);
    Require(port == nullptr, "close left the port set");
  } else {
    // A well-formed model that is not found or not valid is the one other
    // way an open fails: the model's own refusal.
    const bool namesModel = query.find("model=") != std::string::npos;
    Require(result == PRNCFG_PORT_ERR_URI || (namesModel && result == PRNCFG_PORT_ERR_OPEN),
            "'" + uri + "' failed other than as a bad URI: " + std::to_string(result));
    Require(port == nullptr, "a failed open gave a port");
    Require(messageSize < 2 || message[0] != '\0', "a failed open has no message");
  }
  // Every slot is free again: as many ports as the table holds open at once.
  if (data[0] == 0xff) {
    PrncfgPort* ports[PRNCFG_PORT_MAX_OPEN] = {};
    for (PrncfgPort*& open : ports) {
      Require(PrncfgPortOpen("sim:", 0, &open, nullptr, 0) == PRNCFG_OK, "a slot was not freed");
    }
    for (PrncfgPort*& open : ports) PrncfgPortClose(&open);
  }
  return 0;
}
