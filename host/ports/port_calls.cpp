// The port functions over a Connection, shared by every kind of record.
#include "ports/port_calls.h"

namespace prncfg::host {

uintptr_t PortHandleOf(const Connection* connection) {
  return connection != nullptr && connection->IsOpen() ? reinterpret_cast<uintptr_t>(connection)
                                                       : 0;
}

namespace {

void RefreshHandle(const Connection* connection, PortInterface* record) {
  if (record != nullptr) record->handle = PortHandleOf(connection);
}

}  // namespace

PortStatus PortRead(Connection* connection, PortInterface* record, uint8_t* buffer, uint32_t size,
                    uint32_t* received) {
  if (connection == nullptr) return PRNCFG_PORT_NOT_OPEN;
  if (buffer == nullptr || received == nullptr) return PRNCFG_PORT_FAILURE;
  const PortStatus status = connection->Read(buffer, size, received);
  RefreshHandle(connection, record);
  return status;
}

PortStatus PortWrite(Connection* connection, PortInterface* record, const uint8_t* buffer,
                     uint32_t size, uint32_t* written) {
  if (connection == nullptr) return PRNCFG_PORT_NOT_OPEN;
  if (buffer == nullptr || written == nullptr) return PRNCFG_PORT_FAILURE;
  const PortStatus status = connection->Write(buffer, size, written);
  RefreshHandle(connection, record);
  return status;
}

PortStatus PortWriteCheck(const Connection* connection, PortInterface* record) {
  RefreshHandle(connection, record);
  return PortHandleOf(connection) != 0 ? PRNCFG_PORT_OK : PRNCFG_PORT_NOT_OPEN;
}

PortStatus PortPrepare(Connection* connection) {
  if (connection != nullptr) connection->DiscardInput();
  return PRNCFG_PORT_OK;
}

}  // namespace prncfg::host
