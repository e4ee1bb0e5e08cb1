// The port library's table of open ports. PortInterface's functions take no
// context, so every slot has its own set of functions, compiled once per
// slot, that reach only that slot's connection: ports in different slots are
// used from different threads at once without sharing anything.
#pragma once

#include <prncfg.h>
#include <prncfg_port.h>

#include <cstddef>
#include <memory>

#include "ports/connection.h"

// The handle a caller holds is its slot.
struct PrncfgPort {
  std::unique_ptr<prncfg::host::Connection> connection;
  PortInterface record{};
  bool taken = false;  // guarded by the table's lock
};

namespace prncfg::port_library {

constexpr size_t kSlotCount = PRNCFG_PORT_MAX_OPEN;

// A free slot, now taken, with its functions in its record and no
// connection yet; nullptr when every slot is taken.
PrncfgPort* TakeSlot();

// Closes the slot's connection and frees the slot. A pointer that is not a
// taken slot of the table is left alone.
void ReleaseSlot(PrncfgPort* slot);

// Whether slot is one of the table's, taken.
bool IsTakenSlot(const PrncfgPort* slot);

}  // namespace prncfg::port_library
