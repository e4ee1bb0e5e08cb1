// The PortInterface record over a Connection: the library's port functions
// reach the current binding's connection through thread-local pointers.
#include <cstdint>

#include "ports/connection.h"
#include "ports/port_calls.h"

namespace prncfg::host {
namespace {

thread_local Connection* tConnection = nullptr;
thread_local PortInterface* tPort = nullptr;

PortStatus PRNCFG_CALL ReadThunk(uint8_t* buffer, uint32_t size, uint32_t* received,
                                 uint32_t /*timeout*/) {
  return PortRead(tConnection, tPort, buffer, size, received);
}

PortStatus PRNCFG_CALL WriteThunk(const uint8_t* buffer, uint32_t size, uint32_t* written,
                                  uint32_t /*timeout*/) {
  return PortWrite(tConnection, tPort, buffer, size, written);
}

PortStatus PRNCFG_CALL WriteCheckThunk() { return PortWriteCheck(tConnection, tPort); }

PortStatus PRNCFG_CALL PrepareHookThunk() { return PortPrepare(tConnection); }

}  // namespace

PortBinding::PortBinding(Connection& connection) : previous_(tConnection), previousPort_(tPort) {
  port_.handle = PortHandleOf(&connection);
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
