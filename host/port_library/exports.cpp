// The four exports of libprncfg-port: each catches everything, so that no
// exception crosses the C interface, and writes its message bounded.
#include <prncfg_port.h>

#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "port_library/port_slots.h"
#include "ports/connection.h"
#include "ports/port_calls.h"
#include "ports/port_list.h"

namespace {

using prncfg::host::ConnectionError;
using prncfg::port_library::HandleOf;
using prncfg::port_library::ReleaseSlot;
using prncfg::port_library::Slot;
using prncfg::port_library::SlotOf;
using prncfg::port_library::TakeSlot;

// Copies text into message as far as it fits, NUL-terminated, without
// splitting a UTF-8 sequence (file names in messages may carry any). A cut
// that falls inside a sequence goes back to the sequence's first byte, at
// most three bytes; bytes that continue no sequence are kept as they are.
void WriteMessage(char* message, uint32_t size, const char* text) {
  if (message == nullptr || size == 0) return;
  size_t length = std::strlen(text);
  if (length >= size) {
    length = size - 1;
    const auto byte = [text](size_t at) { return static_cast<unsigned char>(text[at]); };
    for (size_t back = 1; back <= 3 && back <= length && (byte(length) & 0xC0) == 0x80; ++back) {
      const unsigned char lead = byte(length - back);
      if ((lead & 0xC0) == 0xC0) {
        length -= back;
        break;
      }
      if ((lead & 0xC0) != 0x80) break;  // a plain byte: no sequence is cut
    }
  }
  std::memcpy(message, text, length);
  message[length] = '\0';
}

struct CauseCode {
  ConnectionError::Cause cause;
  int32_t code;
};

constexpr CauseCode kCauseCodes[] = {
    {ConnectionError::Cause::kNotFound, PRNCFG_PORT_ERR_NOT_FOUND},
    {ConnectionError::Cause::kRefused, PRNCFG_PORT_ERR_REFUSED},
    {ConnectionError::Cause::kPermission, PRNCFG_PORT_ERR_PERMISSION},
    {ConnectionError::Cause::kOther, PRNCFG_PORT_ERR_OPEN},
};

int32_t CodeOf(const ConnectionError& error) {
  if (error.kind() == ConnectionError::Kind::kBadUri) return PRNCFG_PORT_ERR_URI;
  for (const CauseCode& entry : kCauseCodes) {
    if (entry.cause == error.cause()) return entry.code;
  }
  return PRNCFG_PORT_ERR_OPEN;
}

constexpr char kNoMemory[] =
    "Not enough memory to open the port; close other programs and try again.";

// Opens into a taken slot; returns the code and the message of a failure.
int32_t OpenInto(Slot* slot, const char* uri, uint32_t timeoutMs, char* message,
                 uint32_t messageSize) {
  try {
    prncfg::host::ConnectionOptions options;
    options.timeoutMs =
        timeoutMs == 0 ? 2000 : static_cast<int>(timeoutMs > INT_MAX ? INT_MAX : timeoutMs);
    slot->connection = prncfg::host::OpenConnection(uri, options);
    slot->record.handle = prncfg::host::PortHandleOf(slot->connection.get());
    WriteMessage(message, messageSize, "");
    return PRNCFG_OK;
  } catch (const ConnectionError& error) {
    WriteMessage(message, messageSize, error.what());
    return CodeOf(error);
  } catch (const std::bad_alloc&) {
    WriteMessage(message, messageSize, kNoMemory);
    return PRNCFG_PORT_ERR_MEMORY;
  } catch (const std::exception& error) {
    WriteMessage(message, messageSize, error.what());
    return PRNCFG_PORT_ERR_OPEN;
  } catch (...) {
    WriteMessage(message, messageSize, "The port could not be opened.");
    return PRNCFG_PORT_ERR_OPEN;
  }
}

}  // namespace

extern "C" {

PRNCFG_PORT_API int32_t PRNCFG_CALL PrncfgPortOpen(const char* uri, uint32_t timeoutMs,
                                                   PrncfgPort** port, char* message,
                                                   uint32_t messageSize) {
  if (uri == nullptr || port == nullptr || *port != nullptr) {
    WriteMessage(
        message, messageSize,
        uri == nullptr ? "No port URI was given; pass one such as tcp:HOST or serial:DEVICE."
        : port == nullptr
            ? "No place for the port was given; pass the address of a PrncfgPort pointer."
            : "The port pointer is not NULL; close that port or pass a pointer set to NULL.");
    return PRNCFG_PORT_ERR_ARGUMENT;
  }
  Slot* slot = TakeSlot();
  if (slot == nullptr) {
    WriteMessage(message, messageSize,
                 "Too many ports are open in this program; close one before opening another.");
    return PRNCFG_PORT_ERR_TOO_MANY;
  }
  const int32_t result = OpenInto(slot, uri, timeoutMs, message, messageSize);
  if (result != PRNCFG_OK) {
    ReleaseSlot(slot);
    return result;
  }
  *port = HandleOf(slot);
  return PRNCFG_OK;
}

PRNCFG_PORT_API PortInterface* PRNCFG_CALL PrncfgPortRecord(PrncfgPort* port) {
  Slot* slot = SlotOf(port);
  return slot == nullptr ? nullptr : &slot->record;
}

PRNCFG_PORT_API void PRNCFG_CALL PrncfgPortClose(PrncfgPort** port) {
  if (port == nullptr || *port == nullptr) return;
  ReleaseSlot(SlotOf(*port));
  *port = nullptr;
}

PRNCFG_PORT_API int32_t PRNCFG_CALL PrncfgPortList(char* buffer, uint32_t size, uint32_t* needed) {
  if (buffer == nullptr && size > 0) return PRNCFG_PORT_ERR_ARGUMENT;
  try {
    const auto ports = prncfg::host::ListPorts();
    const std::string text = prncfg::host::FormatPortList(ports);
    if (needed != nullptr) {
      *needed = static_cast<uint32_t>(text.size() >= UINT32_MAX ? UINT32_MAX : text.size() + 1);
    }
    if (size > 0) {
      // Whole lines only: a caller never sees half a URI.
      size_t length = text.size();
      if (length >= size) {
        length = size < 2 ? std::string::npos : text.rfind('\n', size - 2);
        length = length == std::string::npos ? 0 : length + 1;
      }
      std::memcpy(buffer, text.data(), length);
      buffer[length] = '\0';
    }
    return static_cast<int32_t>(ports.size() > INT32_MAX ? INT32_MAX : ports.size());
  } catch (const std::bad_alloc&) {
    return PRNCFG_PORT_ERR_MEMORY;
  } catch (...) {
    return PRNCFG_PORT_ERR_OPEN;
  }
}

}  // extern "C"
