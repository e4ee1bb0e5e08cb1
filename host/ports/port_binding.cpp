// The PortInterface record over a Connection: the library's port functions
// reach the current binding's connection through thread-local pointers.
#include "ports/port_binding.h"

#include <cstdint>

namespace prncfg::host {
namespace {

thread_local Connection* tConnection = nullptr;
thread_local PortInterface* tPort = nullptr;

uintptr_t HandleOf(Connection* connection) {
  return connection != nullptr && connection->IsOpen() ? reinterpret_cast<uintptr_t>(connection)
                                                       : 0;
}

// The library re-reads the handle word before every read and write, so a
// connection that closed during a call is not called again.
void RefreshHandle() {
  if (tPort != nullptr) tPort->handle = HandleOf(tConnection);
}

PortStatus PRNCFG_CALL ReadThunk(uint8_t* buffer, uint32_t size, uint32_t* received,
                                 uint32_t /*timeout*/) {
  if (tConnection == nullptr) return PRNCFG_PORT_NOT_OPEN;
  if (buffer == nullptr || received == nullptr) return PRNCFG_PORT_FAILURE;
  const PortStatus status = tConnection->Read(buffer, size, received);
  RefreshHandle();
  return status;
}

PortStatus PRNCFG_CALL WriteThunk(const uint8_t* buffer, uint32_t size, uint32_t* written,
                                  uint32_t /*timeout*/) {
  if (tConnection == nullptr) return PRNCFG_PORT_NOT_OPEN;
  if (buffer == nullptr || written == nullptr) return PRNCFG_PORT_FAILURE;
  const PortStatus status = tConnection->Write(buffer, size, written);
  RefreshHandle();
  return status;
}

PortStatus PRNCFG_CALL WriteCheckThunk() {
  RefreshHandle();
  return HandleOf(tConnection) != 0 ? PRNCFG_PORT_OK : PRNCFG_PORT_NOT_OPEN;
}

PortStatus PRNCFG_CALL PrepareHookThunk() {
  if (tConnection != nullptr) tConnection->DiscardInput();
  return PRNCFG_PORT_OK;
}

}  // namespace

PortBinding::PortBinding(Connection& connection) : previous_(tConnection), previousPort_(tPort) {
  port_.handle = HandleOf(&connection);
  port_.read = ReadThunk;
  port_.write = WriteThunk;
  port_.writeCheck = WriteCheckThunk;
  port_.prepareHook = PrepareHookThunk;
  tConnection = &connection;
  tPort = &port_;
}

PortBinding::~PortBinding() {
  tConnection = previous_;
  tPort = previousPort_;
}

}  // namespace prncfg::host
