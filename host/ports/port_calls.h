// The port functions of PortInterface over one Connection, for every record
// that hands a connection to the library: the utility's thread-bound
// PortBinding and the port library's slots. A record's functions take no
// context, so each kind of record finds its connection and record its own
// way and calls these.
#pragma once

#include <prncfg.h>

#include <cstdint>

#include "ports/connection.h"

namespace prncfg::host {

// The record's handle word for `connection`: non-zero while it is open.
uintptr_t PortHandleOf(const Connection* connection);

// Each refreshes record->handle after the call, so that the library, which
// re-reads it before every read and write, does not call a connection that
// closed during the call again. A null connection is PRNCFG_PORT_NOT_OPEN.
PortStatus PortRead(Connection* connection, PortInterface* record, uint8_t* buffer, uint32_t size,
                    uint32_t* received);
PortStatus PortWrite(Connection* connection, PortInterface* record, const uint8_t* buffer,
                     uint32_t size, uint32_t* written);
PortStatus PortWriteCheck(const Connection* connection, PortInterface* record);
// Discards stale input before a new exchange.
PortStatus PortPrepare(Connection* connection);

}  // namespace prncfg::host
